#pragma once
// The quick add and export window of the command line's road: the items with their counts and sizes, the
// target (a library file to add to, or the folder an export goes into), "执行" and "退出". What a run does is
// QuickAdd's; "执行" is disabled while a run goes on.
#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace coffrel::librarytools {
class QuickAdd;
}

class FormAddLib : public QDialog {
public:
    // option, items: the command line's; libname "保密库", extname ".cfk" from the start-up road.
    FormAddLib(const QString& option, const QStringList& items, const QString& libname, const QString& extname,
               QWidget* parent = nullptr);
    ~FormAddLib() override;

    coffrel::librarytools::QuickAdd& quick() { return *m_quick; }
    void fillItemList();
    void Command1_Click();  // pick the target
    void Command2_Click();  // "执行"
    void setStatusText(const QString& text);
    QString statusText() const;

    QComboBox* text1;
    QPushButton *Command1, *Command2, *Command3;
    QTreeWidget* lvw1;
    QLabel* StatusBar1;

protected:
    void done(int r) override;
    void showEvent(QShowEvent* e) override;

private:
    std::unique_ptr<coffrel::librarytools::QuickAdd> m_quick;
    bool m_saved = false;
    bool m_backSet = false;
};
