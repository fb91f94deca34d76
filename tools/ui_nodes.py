"""Node pieces of UI templates shared by the content scripts (see docs/scenes.md)."""


def rect(size, pos=(0, 0), amin=(0.5, 0.5), amax=None, pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(amin), "anchorMax": list(amax or amin), "sizeDelta": list(size)}
    if pos != (0, 0): r["anchoredPosition"] = list(pos)
    if pivot: r["pivot"] = list(pivot)
    return r


def text(s, size, **kw):
    t = {"type": "Text", "text": s, "fontSize": size, "raycastTarget": False}
    t.update(kw)
    return t
