// Qt's own dialogs speak Chinese once the program has loaded Qt's translation at
// start: the buttons of a message box and the labels of the file dialog.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "app/KestrelApp.h"

using namespace kestrel;

class TestTranslation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(installQtTranslation(), "qtbase_zh_CN not found (Debian qt6-translations-l10n)"); }

    void messageBoxButtons()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("外业数据中心"), QStringLiteral("是否删除？"),
                        QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Mnemonics aside ("是(&Y)"), the texts are Qt's Chinese ones.
        auto text = [&box](QMessageBox::StandardButton b) { return box.button(b)->text().remove(QRegularExpression("\\(&.\\)|&")); };
        QCOMPARE(text(QMessageBox::Ok), QStringLiteral("确定"));
        QCOMPARE(text(QMessageBox::Yes), QStringLiteral("是"));
        QCOMPARE(text(QMessageBox::No), QStringLiteral("否"));
    }

    void fileDialogLabels()
    {
        // Qt's own file dialog, the one the program shows where no native one exists.
        QFileDialog dialog(nullptr, QStringLiteral("保存为DXF文件格式"), QDir::homePath(), QStringLiteral("DXF Format(*.dxf) (*.dxf)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.resize(720, 440);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QStringList labels;
        for (QLabel* l : dialog.findChildren<QLabel*>())
            labels << l->text();
        // "Look in:" and "File type:" as Qt's Chinese translation words them
        QVERIFY2(labels.contains(QStringLiteral("查找范围：")) && labels.contains(QStringLiteral("文件类型：")), qPrintable(labels.join('|')));
        QVERIFY2(!labels.contains(QStringLiteral("Look in:")), qPrintable(labels.join('|')));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text().remove(QRegularExpression("\\(&.\\)|&")), QStringLiteral("取消"));
        const QByteArray shot = qgetenv("KESTREL_SHOT");
        if (!shot.isEmpty())
            QVERIFY(dialog.grab().save(QString::fromLocal8Bit(shot)));
    }
};

QTEST_MAIN(TestTranslation)
#include "test_translation.moc"
