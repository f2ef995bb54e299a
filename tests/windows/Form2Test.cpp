#include "Form2Test.h"

#include <QtTest>

#include "LeakedWindows.h"

using imageproc::Form2;
using imageproc::Session;
using imageproc::testing::ModalAnswers;

void Form2Test::init() {
    session_ = std::make_unique<Session>();
    form_ = std::make_unique<Form2>(session_->imgMod, nullptr);
    answers_ = std::make_unique<ModalAnswers>();
}

// Every window a test opened is gone once its owners are: one left over, shown or hidden, would
// meet the next test's answers and checks. What leaked is closed either way.
void Form2Test::cleanup() {
    const bool answered = answers_->done();
    answers_.reset();
    form_.reset();
    session_.reset();
    const QStringList leaked = imageproc::testing::closeLeakedWindows();
    QVERIFY2(leaked.isEmpty(),
             qPrintable(QStringLiteral("windows left open: ") + leaked.join(QStringLiteral(", "))));
    QVERIFY2(answered, "a dialog the test expected never came");
}

QTEST_MAIN(Form2Test)
