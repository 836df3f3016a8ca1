#pragma once
// The customer tests use the one test shop of tests/support, opened at once with an
// administrator logged in; and the checks of a refused save that the add and edit windows share.
#include "platform/ui/dialogs.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/test_shop.h"

#include <QString>
#include <QtTest>

namespace customers_test {

class Shop : public wf::test::TestShop {
public:
    Shop() : TestShop(OpenNow::yes) { set_administrator(true); }
};

// The one box of a failed save: `message`, then the connection's error text (which contains
// `detail`), titled "错误" with the error icon.
inline void check_failure_box(const wf::test::ScriptedDialogs& dialogs, const QString& message,
                              const QString& detail = QString())
{
    QCOMPARE(dialogs.boxes().size(), 1);
    const auto box = dialogs.box(0);
    QVERIFY2(box.text.startsWith(message) && box.text.size() > message.size(), qPrintable(box.text));
    QVERIFY2(box.text.contains(detail), qPrintable(box.text));
    QCOMPARE(box.title, QStringLiteral("错误"));
    QCOMPARE(box.icon, wf::Icon::error);
}

// A save the database refuses: `plate` and `phone` typed into the window, `save` run, and the
// failure box checked as above. The window stays open with what was typed, and no transaction
// is left open. A failed check returns from here only: the caller stops on
// QTest::currentTestFailed().
template <typename Window, typename Save>
void check_refused_save(Shop& shop, Window& window, Save save, const QString& plate, const QString& phone,
                        const QString& message, const QString& detail)
{
    window.ui()->车牌号码编辑框->setText(plate);
    window.ui()->联系电话编辑框->setText(phone);
    {
        wf::test::ScriptedDialogs dialogs;
        dialogs.answer(wf::Answer::ok);
        save();
        check_failure_box(dialogs, message, detail);
    }
    QVERIFY(window.isVisible());
    QCOMPARE(window.ui()->车牌号码编辑框->text(), plate);
    QCOMPARE(window.ui()->联系电话编辑框->text(), phone);
    QVERIFY(!shop.conn().in_transaction());
}

}  // namespace customers_test
