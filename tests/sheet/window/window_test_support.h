#pragma once

// A main frame with the spreadsheet windows installed, a shell that records the spreadsheet's
// messages, and checks that every test leaves the spreadsheet's memory as it found it.

#include "platform/hierarchical_memory.h"
#include "sheet/model/records/book_record.h"
#include "sheet/model/records/spreadsheet_options.h"
#include "sheet/model/registry/book_list.h"
#include "sheet/model/registry/sheet_creation.h"
#include "sheet/model/registry/sheet_registry.h"
#include "sheet/model/storage/spreadsheet_memory.h"
#include "sheet/window/book_window.h"
#include "sheet/window/sheet_windows.h"
#include "sheet/window/window_spreadsheet_shell.h"

#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace toolkit
{
class TaskWindow;
}

class Recording_Window_Shell : public Window_Spreadsheet_Shell
{
public:
    std::vector<std::pair<std::string, int>> messages;

    std::vector<std::string> questions;
    std::deque<int> answers; // taken in turn; Cancel when none is left
    std::string engine_text; // what was sent to the engine
    std::vector<int> beeps;  // the codes of the beeps played

    void ShowMessage(const char* text, int kind, Native_Window) override
    {
        messages.emplace_back(text, kind);
    }
    int AskQuestion(const char* text, int, int, Native_Window) override
    {
        questions.emplace_back(text);
        if (answers.empty())
            return ANSWER_CANCEL;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Play_Message_Beep(int code) override { beeps.push_back(code); }
    bool Send_Engine_Text(const char* text) override
    {
        engine_text += text;
        return false;
    }
    int Count(const std::string& text) const
    {
        int n = 0;
        for (const auto& message : messages)
            n += message.first == text;
        return n;
    }
};

class Recording_Window_List : public Sheet_Window_Shell
{
public:
    std::vector<std::string> added;
    void Add_Window_To_List(toolkit::Window*, const char* name) override { added.emplace_back(name); }
};

class Window_Test : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new page of the target Book (a new Book when there is none), activated unless told.
    Sheet* New_Page(bool activate = true);
    // A page with a numeric column of `rows` rows numbered 1, 2, ...
    Sheet* New_Numbered_Page(int32_t rows);
    void Run_Events(int milliseconds = 0);
    // Saves the main frame's picture into the screenshot folder.
    void Screenshot(const std::string& name);

    toolkit::TaskWindow* frame = nullptr;
    Recording_Window_Shell shell;
    Recording_Window_List window_list;

private:
    std::size_t m_baseline = 0;
};
