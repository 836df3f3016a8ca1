// Qt's standard dialogs in Chinese once the translations are installed.
#include "platform/ui/translations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void file_dialog_speaks_chinese()
    {
        QVERIFY(wf::install_chinese_translations());
        // Qt's own dialog, as the program shows it where the desktop offers none.
        QFileDialog dialog(nullptr, QStringLiteral("打开"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.show();
        auto* look_in = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        QVERIFY(look_in);
        QCOMPARE(look_in->text(), QStringLiteral("查找范围："));
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("打开(&O)"));
    }
};

QTEST_MAIN(TranslationsTest)
#include "qtest_translations.moc"
