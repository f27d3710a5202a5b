/*
 * Checks the message-box service behind ShowMessageBox. TScriptedMessageService answers boxes from
 * a queue of scripted results and records every box shown. TMessageServiceScope installs a service
 * and brings back the previous one when it ends. THourglassCursor holds a wait cursor for its
 * lifetime.
 */
#include "components/services/hourglass_cursor.h"
#include "components/services/message_service.h"
#include "components/services/scripted_message_service.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessary;

TEST(MessageService, ScriptedServiceAnswersInOrderAndRecordsEveryBox)
{
    TScriptedMessageService script;
    TMessageServiceScope scope(script);
    // Answers are used first in, first out: the first box gets No and the second gets Yes.
    script.Answer(TMsgResult::No);
    script.Answer(TMsgResult::Yes);

    EXPECT_EQ(ShowMessageBox("Save", "Save changes?", TMsgIcon::Confirmation, TMsgButtons::YesNoCancel),
              TMsgResult::No);
    EXPECT_EQ(ShowMessageBox("", "Really?", TMsgIcon::Warning, TMsgButtons::YesNo), TMsgResult::Yes);

    ASSERT_EQ(script.Shown().size(), 2u);
    EXPECT_EQ(script.Shown()[0].Title, "Save");
    EXPECT_EQ(script.Shown()[0].Text, "Save changes?");
    EXPECT_EQ(script.Shown()[0].Icon, TMsgIcon::Confirmation);
    EXPECT_EQ(script.Shown()[0].Buttons, TMsgButtons::YesNoCancel);
    EXPECT_TRUE(script.Shown()[1].Title.isEmpty());
    EXPECT_EQ(script.Shown()[1].Icon, TMsgIcon::Warning);
    EXPECT_EQ(script.Unanswered(), 0);
    EXPECT_EQ(script.Pending(), 0);
}

TEST(MessageService, BoxWithoutScriptedAnswerGetsTheDismissAnswer)
{
    struct Case {
        TMsgButtons Buttons;
        TMsgResult Expected;
    };
    // With no answer queued, each button set gets its dismiss answer: OK for OK, No for YesNo, and
    // Cancel for YesNoCancel.
    const Case cases[] = {{TMsgButtons::OK, TMsgResult::OK},
                          {TMsgButtons::YesNo, TMsgResult::No},
                          {TMsgButtons::YesNoCancel, TMsgResult::Cancel}};
    TScriptedMessageService script;
    TMessageServiceScope scope(script);
    for (const Case &c : cases)
        EXPECT_EQ(ShowMessageBox("t", "x", TMsgIcon::Error, c.Buttons), c.Expected);
    // Unanswered counts the boxes that found no scripted answer.
    EXPECT_EQ(script.Unanswered(), 3);
    // Clear empties the record of shown boxes and resets the unanswered count.
    script.Clear();
    EXPECT_TRUE(script.Shown().empty());
    EXPECT_EQ(script.Unanswered(), 0);
}

TEST(MessageService, ScopeRestoresThePreviousServiceEvenWhenLeftByAnException)
{
    TScriptedMessageService outer;
    TScriptedMessageService inner;
    TMessageServiceScope outerScope(outer);
    try {
        TMessageServiceScope innerScope(inner);
        EXPECT_EQ(&CurrentMessageService(), &inner);
        // The inner scope ends during unwinding, which puts the outer service back.
        throw std::runtime_error("leave");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(&CurrentMessageService(), &outer);
    ShowMessageBox("a", "b", TMsgIcon::Information);
    EXPECT_EQ(outer.Shown().size(), 1u);
    EXPECT_TRUE(inner.Shown().empty());
}

TEST(MessageService, WithoutAnInstalledServiceBoxesAreDismissedSilently)
{
    // With no service installed, a YesNo box returns No. The previous service is saved here and
    // put back afterwards.
    TMessageService *previous = SetMessageService(nullptr);
    EXPECT_EQ(ShowMessageBox("t", "x", TMsgIcon::Confirmation, TMsgButtons::YesNo), TMsgResult::No);
    SetMessageService(previous);
}

TEST(HourglassCursor, NestedGuardsRestoreTheCursorOnEveryPath)
{
    // The test needs no override cursor at the start.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    try {
        THourglassCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            THourglassCursor inner;
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The wait cursor stays in force after the inner guard ends, so guards nest. After the
        // throw, both guards are gone and no override is left.
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw std::runtime_error("fail inside a long task");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
