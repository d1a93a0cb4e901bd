#pragma once
// The text file splitter `Form批量分解文件` and the find-and-replace definition editor `FormReplace`.
#include <QDialog>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class Form批量分解文件 : public QWidget {
public:
    explicit Form批量分解文件(QWidget* parent = nullptr);
    void setPath(const QString& path);
    QString path() const;
    QString statusText() const;
    // "执行": one file whatever its kind, or the qualifying "*.txt" files of a folder.
    void run();
    static Form批量分解文件* instance();

private:
    void say(const QString& text);
    QLineEdit* m_path;
    QLineEdit* m_threshold;
    QLineEdit* m_piece;
    QCheckBox* m_subs;
    QCheckBox* m_ownFolders;
    QCheckBox* m_delete;
    QLabel* m_status;
    bool m_running = false;
    bool m_stop = false;
};

// Shown modally; replaceStr() is the edited text, empty for "取消本次更改" or a declined close.
class FormReplace : public QDialog {
public:
    explicit FormReplace(QWidget* parent = nullptr);
    void setReplaceStr(const QString& s);
    QString replaceStr() const { return m_replaceStr; }
    QPlainTextEdit* editor() const { return m_text; }
    void returnEdit();
    void cancelEdit();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QPlainTextEdit* m_text;
    QString m_replaceStr;
    bool m_changed = false;
};
