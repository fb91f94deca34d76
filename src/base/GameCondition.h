/*
 * The states of a game and their printable names; a value outside the four gives "?".
 */
#pragma once

enum class GameCondition { NotStarted = 0, Started = 1, Finished = 2, Failed = 3 };

inline const char* ToString(GameCondition c) {
  switch (c) {
    case GameCondition::NotStarted: return "NotStarted";
    case GameCondition::Started: return "Started";
    case GameCondition::Finished: return "Finished";
    case GameCondition::Failed: return "Failed";
  }
  return "?";
}
