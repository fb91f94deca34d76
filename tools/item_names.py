"""The names of the items a player wins and buys, one table for every scene that shows them
(the shops, the coin pusher's reveal), and the looks of the block skins (the block shop's tiles
and the level's cubes). Each list is in the item's index order."""

CANNONS = ["ROOKIE", "BLAZE", "REEF", "DUNE", "NEBULA", "LAGOON", "SUNNY", "ROSA", "TIDE", "ORCHID",
           "SKY", "MAGMA", "JUNGLE", "INFERNO", "STORM", "VORTEX", "MOCHA"]
HITS = ["GLASS", "GOLD DUST", "FROST", "CANDY", "BUBBLES", "FIRE", "SPARK", "AMETHYST", "RUBY"]
TRAILS = ["STREAK", "FLAME", "ICICLE", "CANDY DASH", "BEADS", "FIZZ", "SMOKE", "GLOW", "CONFETTI"]

# Block skins: name, mesh, colour, gloss, emission. None of them takes the obstacles' amber and
# near-black, which warn of a lost life, nor the glass of the targets.
BLOCKS = [
    ("SLATE", "rounded_box", "#8d99ae", 0.4, None),
    ("CHERRY", "rounded_box", "#e63946", 0.8, None),
    ("MINT", "rounded_box", "#2ec4b6", 0.5, None),
    ("IVORY", "box", "#f1faee", 0.3, None),
    ("GRAPE", "sphere", "#8338ec", 0.9, None),
    ("LIME", "rounded_box", "#80b918", 0.7, None),
    ("EMBER", "rounded_box", "#fb5607", 0.6, [0.35, 0.08, 0.0]),
    ("OCEAN", "cylinder", "#3a86ff", 0.7, None),
    ("BLOSSOM", "rounded_box", "#ff70a6", 0.6, None),
]


def block_material(i):
    _, _, colour, gloss, emission = BLOCKS[i]
    m = {"color": colour, "gloss": gloss}
    if emission:
        m["emission"] = emission
    return m
