/*
 * Checks how platform::showMessageBox turns the window system's report into an answer, and when
 * the text goes to stderr instead. The fixture takes the window system's place: a test puts the
 * report to give into result, and the requests made are collected in asked. One test walks a table
 * of button sets and outcomes, the other switches to headless mode and expects default answers
 * without a request.
 */
#include "platform/Platform.h"
#include "support/WindowSystemBox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::BoxOutcome;
using platform::BoxResult;
using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

using MessageBoxTest = testsupport::WindowSystemBoxTest;

TEST_F(MessageBoxTest, EachOutcomeGivesItsAnswer) {
    struct Case {
        MessageButtons buttons;
        BoxResult result;
        MessageAnswer answer;
        bool printed;  // the text went to stderr because no box was shown
    };
    // In the closed and not-shown rows the pressed value has to be ignored. Several rows carry one
    // that differs from the expected answer, such as No where Yes is due, so passing it through
    // would fail.
    const Case cases[] = {
        // Closed with the window's close button: No, Cancel, OK.
        {MessageButtons::YesNo, {BoxOutcome::Closed, MessageAnswer::Ok}, MessageAnswer::No, false},
        {MessageButtons::RetryCancel, {BoxOutcome::Closed, MessageAnswer::Ok}, MessageAnswer::Cancel, false},
        {MessageButtons::Ok, {BoxOutcome::Closed, MessageAnswer::Ok}, MessageAnswer::Ok, false},
        // A pressed button is the answer.
        {MessageButtons::YesNo, {BoxOutcome::Pressed, MessageAnswer::Yes}, MessageAnswer::Yes, false},
        {MessageButtons::YesNo, {BoxOutcome::Pressed, MessageAnswer::No}, MessageAnswer::No, false},
        {MessageButtons::RetryCancel, {BoxOutcome::Pressed, MessageAnswer::Retry}, MessageAnswer::Retry, false},
        {MessageButtons::RetryCancel, {BoxOutcome::Pressed, MessageAnswer::Cancel}, MessageAnswer::Cancel, false},
        // No box could be shown: the default answers, the text on stderr.
        {MessageButtons::YesNo, {BoxOutcome::NotShown, MessageAnswer::No}, MessageAnswer::Yes, true},
        {MessageButtons::RetryCancel, {BoxOutcome::NotShown, MessageAnswer::Cancel}, MessageAnswer::Retry, true},
        {MessageButtons::Ok, {BoxOutcome::NotShown, MessageAnswer::Ok}, MessageAnswer::Ok, true},
    };
    for (const Case& c : cases) {
        // Packs the row into one number for the failure message: buttons 1, outcome 2 and pressed
        // 0 read as 120.
        SCOPED_TRACE(static_cast<int>(c.buttons) * 100 + static_cast<int>(c.result.outcome) * 10 +
                     static_cast<int>(c.result.pressed));
        result = c.result;
        // Requests pile up across rows, so the list is emptied for the size check below to count
        // this call alone.
        asked.clear();
        ::testing::internal::CaptureStderr();
        const MessageAnswer answer =
            platform::showMessageBox("CAPTION", "TEXT", c.buttons, MessageIcon::Warning);
        // Ends the capture before the assertion below, which can leave the test early.
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].buttons, c.buttons);
        EXPECT_EQ(err, c.printed ? "CAPTION: TEXT\n" : "");
    }
}

TEST_F(MessageBoxTest, HeadlessRunsNeverAskTheWindowSystem) {
    platform::setHeadlessMessageBoxes(true);
    // A decoy: if the box were asked after all, YesNo would come back as No instead of its
    // default, Yes.
    result = {BoxOutcome::Closed, MessageAnswer::Ok};
    for (MessageButtons buttons : {MessageButtons::YesNo, MessageButtons::RetryCancel, MessageButtons::Ok}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(platform::showMessageBox("ERROR", "Text", buttons, MessageIcon::Error),
                  platform::defaultAnswer(buttons));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: Text\n");
    }
    // The list is not cleared between the rounds, so this covers all three button sets.
    EXPECT_TRUE(asked.empty());
}

}  // namespace
