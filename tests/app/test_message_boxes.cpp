/*
 * Checks what box the program asks for and what number it gets back. ShowMessage and AskQuestion
 * run against a RecordingModalHost, which has to exist before the call so that the box is recorded
 * and answered, while MakeQuestionRequest is examined as a plain value without a host. Two
 * parameter tables tie kinds and styles to title, buttons, icon, sound and default; a last test
 * queues one button for each question and compares the returned code.
 */
#include "app/message_boxes.h"
#include "tests/case_names.h"
#include "tests/toolkit/gui_test_support.h"

#include <gtest/gtest.h>

using toolkit::BoxButton;
using toolkit::BoxIcon;
using toolkit::BoxSound;

namespace
{

using case_names::operator<<;

struct MessageCase
{
    int kind;
    const char* title;
    BoxIcon icon;
    BoxSound sound;
};

class ShowMessageKinds : public ::testing::TestWithParam<MessageCase>
{
};

struct QuestionCase
{
    // Two hexadecimal digits with separate meanings: the low one picks the buttons, the high one
    // the icon and sound. 0x14 is 4 for Yes and No, and 1 for the error icon.
    int style;
    // Counts from one, while defaultIndex counts from zero: 2 gives index 1. A number beyond the
    // buttons falls back to the first, so 3 with Ok and Cancel gives 0.
    int defaultButton;
    std::vector<BoxButton> buttons;
    BoxIcon icon;
    BoxSound sound;
    size_t defaultIndex;
};

class AskQuestionStyles : public ::testing::TestWithParam<QuestionCase>
{
};

} // namespace

TEST_P(ShowMessageKinds, HaveTheirTitleIconAndSound)
{
    testsupport::RecordingModalHost host;
    EXPECT_EQ(ShowMessage("Pipeline complete.", GetParam().kind), kMessageBoxOk);
    ASSERT_EQ(host.Boxes().size(), 1u);
    const toolkit::MessageBoxRequest& box = host.Boxes()[0];
    EXPECT_EQ(box.title, GetParam().title);
    EXPECT_EQ(box.text, "Pipeline complete.");
    EXPECT_EQ(box.icon, GetParam().icon);
    EXPECT_EQ(box.sound, GetParam().sound);
    EXPECT_EQ(box.buttons, std::vector<BoxButton>{BoxButton::Ok});
}

// Kinds 4 and -1 expect the same plain box. Names use the position in the table because a minus
// sign is not allowed in a test name, so kind -1 runs as "Kind5".
INSTANTIATE_TEST_SUITE_P(
    Kinds, ShowMessageKinds,
    ::testing::Values(MessageCase{0, "Mirelta", BoxIcon::Information, BoxSound::Information},
                      MessageCase{1, "Mirelta - Warning", BoxIcon::Warning, BoxSound::Warning},
                      MessageCase{2, "Mirelta - Error", BoxIcon::Error, BoxSound::Error},
                      MessageCase{3, "Mirelta", BoxIcon::Information, BoxSound::None},
                      MessageCase{4, "Mirelta", BoxIcon::None, BoxSound::Default},
                      MessageCase{-1, "Mirelta", BoxIcon::None, BoxSound::Default}),
    [](const ::testing::TestParamInfo<MessageCase>& param) { return "Kind" + std::to_string(param.index); });

TEST_P(AskQuestionStyles, ChooseButtonsIconAndDefault)
{
    const QuestionCase& c = GetParam();
    const toolkit::MessageBoxRequest box = MakeQuestionRequest("Replace?", c.style, c.defaultButton);
    EXPECT_EQ(box.title, "Mirelta");
    EXPECT_EQ(box.buttons, c.buttons);
    EXPECT_EQ(box.icon, c.icon);
    EXPECT_EQ(box.sound, c.sound);
    EXPECT_EQ(box.defaultButton, c.defaultIndex);
}

using B = BoxButton;
// The last two rows hold the fallbacks: low digits F and 6 give Yes and No, and high digit 5 gives
// the question icon, as 0 does.
INSTANTIATE_TEST_SUITE_P(
    Styles, AskQuestionStyles,
    ::testing::Values(
        QuestionCase{0x14, 1, {B::Yes, B::No}, BoxIcon::Error, BoxSound::Error, 0},
        QuestionCase{0x44, 1, {B::Yes, B::No}, BoxIcon::Information, BoxSound::Information, 0},
        QuestionCase{0x34, 2, {B::Yes, B::No}, BoxIcon::Warning, BoxSound::Warning, 1},
        QuestionCase{0x24, 1, {B::Yes, B::No}, BoxIcon::Question, BoxSound::Question, 0},
        QuestionCase{0x04, 1, {B::Yes, B::No}, BoxIcon::Question, BoxSound::Question, 0},
        QuestionCase{0x01, 3, {B::Ok, B::Cancel}, BoxIcon::Question, BoxSound::Question, 0},
        QuestionCase{0x01, 2, {B::Ok, B::Cancel}, BoxIcon::Question, BoxSound::Question, 1},
        QuestionCase{0x02, 3, {B::Abort, B::Retry, B::Ignore}, BoxIcon::Question, BoxSound::Question, 2},
        QuestionCase{0x03, 3, {B::Yes, B::No, B::Cancel}, BoxIcon::Question, BoxSound::Question, 2},
        QuestionCase{0x03, 7, {B::Yes, B::No, B::Cancel}, BoxIcon::Question, BoxSound::Question, 0},
        QuestionCase{0x05, 3, {B::Retry, B::Cancel}, BoxIcon::Question, BoxSound::Question, 0},
        QuestionCase{0x0F, 1, {B::Yes, B::No}, BoxIcon::Question, BoxSound::Question, 0},
        QuestionCase{0x56, 1, {B::Yes, B::No}, BoxIcon::Question, BoxSound::Question, 0}),
    [](const ::testing::TestParamInfo<QuestionCase>& param)
    { return "Style" + std::to_string(param.index); });

// The style offers only Yes, No and Cancel, yet the other buttons are answered too: the code
// depends on the button alone.
TEST(AskQuestion, AnswersWithTheProgramsCodes)
{
    const std::vector<std::pair<BoxButton, int>> answers = {
        {B::Ok, 6}, {B::Cancel, 3}, {B::Abort, 0}, {B::Retry, 1}, {B::Ignore, 2}, {B::Yes, 7}, {B::No, 8}};
    testsupport::RecordingModalHost host;
    for (const auto& [button, code] : answers)
    {
        host.QueueAnswer(button);
        EXPECT_EQ(AskQuestion("Continue?", kQuestionYesNoCancel, 1), code);
    }
    EXPECT_EQ(host.Boxes().size(), answers.size());
}
