#pragma once

// The files a test's scenario provides for the engine to write. The scenario is a folder named
// by the environment variable QUARNSERVER_SCENARIO when the server starts. An export to a path
// takes the scenario's file of the same name from the sub-folder named like the nearest folder of
// the path that the scenario holds ("<scenario>/North/QAReport.csv" for
// ".../North/2016-05-01T10-00-00/QAReport.csv"), else from the scenario folder itself.

#include <optional>
#include <string>
#include <vector>

// The scenario folder, or empty when none is set.
std::string ScenarioFolder();

// The scenario's file for an export to the target path; nothing when the scenario holds none.
std::optional<std::string> ScenarioFileFor(const std::string& scenarioFolder, const std::string& target);

// Copies the scenario's file over the target; false when there is none or it cannot be copied.
bool WriteScenarioFile(const std::string& scenarioFolder, const std::string& target);

// What the scenario's file "engine_messages.txt" asks the engine to send: one message a line,
// its fields separated by tabs. "box", the icon (1 information, 2 warning, 3 error), the text
// that a script line must hold, the caption and the message: message 9010. "fault" or
// "warning", the code and the text: message 9015 of kind 0 or 1. "pause", a number of
// milliseconds and the text: the engine takes that long over the line, as a slow engine does over
// a large import, with what it printed before sent first. Each is sent (or taken) every time a
// script line holds its text; other lines are ignored.
struct ScenarioMessage
{
    bool box = false;
    int pauseMilliseconds = 0; // a pause, not a message, when above 0
    int kind = 0;              // the icon of a box; 0 fault or 1 warning
    int code = 0;
    std::string text;
    std::string caption;
    std::string message;
};
std::vector<ScenarioMessage> ScenarioMessages(const std::string& scenarioFolder);
