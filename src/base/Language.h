#pragma once
#include <string>
#include <vector>

// The language of the game's texts: the player's stored choice, else the system's.
namespace language {

// Reads the string tables from the assets; a broken table stops the start with an error naming
// the file.
void LoadTables();
// Makes the stored or the system's language active (the store must be open).
void Start();
// Makes the language for this stored choice and these system locales active; returns it.
std::string Apply(const std::string& stored, const std::vector<std::string>& locales);
// The settings control: the next language, stored at once and made active; returns it.
std::string Cycle();

}  // namespace language
