/*
 * Two tool windows: one collects settings and runs a TextSplitter with them, the other edits a
 * replacement list for its caller. The splitter runs inside the click handler and lets events
 * through whenever it reports, so the stop button works during a run; m_running and m_stop keep
 * that orderly. The editor tells its outcome through replaceStr() alone, and both of its menu
 * entries pass through closeEvent(), where a text still marked as changed is confirmed or dropped.
 */
#include "batch/widgets/ToolWindows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "batch/BatchNames.h"
#include "batch/TextSplitter.h"
#include "common/Dialogs.h"
#include "ui/widgets/DesktopLook.h"

using namespace coffrel::batch;

Form批量分解文件* Form批量分解文件::instance()
{
    // The QPointer turns null if the window is ever deleted, so the next call makes a new one and
    // never returns a dangling pointer.
    static QPointer<Form批量分解文件> w;
    if (!w)
        w = new Form批量分解文件;
    return w;
}

Form批量分解文件::Form批量分解文件(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("批量分解文件"));
    auto* g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("目录:"), this), 0, 0);
    m_path = new QLineEdit(this);
    g->addWidget(m_path, 0, 1, 1, 3);
    auto* pick = new QPushButton(coffrel::commandIcon(QStringLiteral("folder-open")), QStringLiteral("目录"), this);
    g->addWidget(pick, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("限制条件：只分解大于"), this), 1, 0);
    m_threshold = new QLineEdit(QStringLiteral("500"), this);
    g->addWidget(m_threshold, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("K"), this), 1, 2);
    m_subs = new QCheckBox(QStringLiteral("包括子目录"), this);
    m_subs->setChecked(true);
    g->addWidget(m_subs, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("每个分解大小："), this), 2, 0);
    m_piece = new QLineEdit(QStringLiteral("100"), this);
    g->addWidget(m_piece, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("K"), this), 2, 2);
    m_ownFolders = new QCheckBox(QStringLiteral("到各自单独子目录"), this);
    m_ownFolders->setChecked(true);
    g->addWidget(m_ownFolders, 2, 3);
    m_delete = new QCheckBox(QStringLiteral("完成后删除原文件"), this);
    g->addWidget(m_delete, 3, 3);
    g->addWidget(new QLabel(QStringLiteral("注：只处理文本文件"), this), 3, 0, 1, 2);
    auto* go = new QPushButton(coffrel::commandIcon(QStringLiteral("system-run")), QStringLiteral("执行"), this);
    auto* stop = new QPushButton(coffrel::commandIcon(QStringLiteral("process-stop")), QStringLiteral("中止"), this);
    auto* back = new QPushButton(QStringLiteral("返回"), this);
    g->addWidget(go, 4, 1);
    g->addWidget(stop, 4, 2);
    g->addWidget(back, 4, 3);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);  // names the files it splits
    m_status->setFrameShape(QFrame::StyledPanel);
    g->addWidget(m_status, 5, 0, 1, 5);
    connect(go, &QPushButton::clicked, this, &Form批量分解文件::run);
    connect(stop, &QPushButton::clicked, this, [this] { m_stop = true; });
    connect(back, &QPushButton::clicked, this, &QWidget::close);
    connect(pick, &QPushButton::clicked, this, [this] {
        const QString f = coffrel::Dialogs::folder(QStringLiteral("请选择源文件所在目录："), m_path->text().trimmed());
        if (f.isEmpty())
            return;
        // The chosen path goes into the box even when it is no folder; the message tells so, and
        // run() checks the path again.
        m_path->setText(f);
        if (!QFileInfo(f).isDir())
            say(QStringLiteral("目录不存在！"));
    });
    resize(620, 240);
}

// Takes a folder or a single file without checking it; run() decides which of the two it is.
void Form批量分解文件::setPath(const QString& path)
{
    m_path->setText(path);
}

QString Form批量分解文件::path() const
{
    return m_path->text();
}

QString Form批量分解文件::statusText() const
{
    return m_status->text();
}

void Form批量分解文件::say(const QString& text)
{
    m_status->setText(text);
    // Shows the text at once during a run and delivers waiting clicks, which is how m_stop can
    // change while run() is still on the stack.
    QCoreApplication::processEvents();
}

void Form批量分解文件::run()
{
    // Since say() delivers clicks in the middle of a run, a second click on the start button
    // arrives here and must not start a run inside the first.
    if (m_running)
        return;
    const QString path = m_path->text().trimmed();
    if (path.isEmpty()) {
        say(QStringLiteral("指定目录！"));
        return;
    }
    SplitSettings s;
    s.thresholdK = numberAtStart(m_threshold->text());
    s.pieceK = numberAtStart(m_piece->text());
    s.withSubs = m_subs->isChecked();
    s.ownFolders = m_ownFolders->isChecked();
    s.deleteAfter = m_delete->isChecked();
    TextSplitter splitter(s);
    splitter.status = [this](const QString& t) { say(t); };
    splitter.keepGoing = [this] { return !m_stop; };
    m_running = true;
    // Cleared for each run, else a stop click made earlier or while idle would make keepGoing
    // answer false from the start.
    m_stop = false;
    if (QFileInfo(path).isFile()) {
        splitter.splitTextFile(path);
    } else if (!QFileInfo(path).isDir()) {
        // Without this reset the early return would leave the window marked as busy, and later
        // clicks would do nothing.
        m_running = false;
        say(QStringLiteral("指定目录不存在！"));
        return;
    } else {
        splitter.splitFolder(path);
    }
    m_running = false;
    // What was not split stays in the last word: one file's reason, or how many and the last reason.
    QString done = QStringLiteral("分解文件完成！");
    if (s.pieceK > maxPieceK)
        done += QStringLiteral("（每个分解大小最大 %1K）").arg(maxPieceK);
    // One problem is appended as its bare reason. With three, the text gives the count 3 followed
    // by the third reason, so the earlier reasons do not appear in the final status.
    const QStringList& problems = splitter.problems();
    if (problems.size() == 1)
        done += problems.first();
    else if (problems.size() > 1)
        done += QStringLiteral("%1 个文件未分解或未分解完，最后一个：").arg(problems.size()) + problems.last();
    say(done);
}

FormReplace::FormReplace(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(R"x(编辑替换串(以\#/分开))x"));
    auto* v = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    QMenu* m = bar->addMenu(QStringLiteral("退出"));
    m->addAction(QStringLiteral("返回"), this, [this] { returnEdit(); });
    m->addAction(QStringLiteral("取消本次更改"), this, [this] { cancelEdit(); });
    v->setMenuBar(bar);
    m_text = new QPlainTextEdit(this);
    m_text->setFont(QFont(QStringLiteral("微软雅黑"), 10));
    v->addWidget(m_text);
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] { m_changed = true; });
    resize(640, 480);
}

void FormReplace::setReplaceStr(const QString& s)
{
    m_replaceStr = s;
    // The line ends are changed in a copy, so m_replaceStr keeps the caller's exact text and an
    // unedited close returns it untouched.
    QString shown = s;
    m_text->setPlainText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Must follow setPlainText, whose textChanged signal has just set the flag; otherwise closing
    // an untouched editor would ask about changes.
    m_changed = false;
}

namespace {
// The way back from setReplaceStr: the editor's text has bare "\n" line ends, and the stored list
// uses "\r\n".
QString crlfText(const QPlainTextEdit* t)
{
    return t->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}
}  // namespace

// Stores the text and closes but leaves m_changed alone, so an edited text still meets the
// question in closeEvent(), whose answer has the last word.
void FormReplace::returnEdit()
{
    m_replaceStr = crlfText(m_text);
    close();
}

void FormReplace::cancelEdit()
{
    // An empty result tells the caller to keep its old list. The flag is cleared before close() so
    // that closeEvent() neither asks nor fills the string again.
    m_replaceStr.clear();
    m_changed = false;
    close();
}

void FormReplace::keyPressEvent(QKeyEvent* e)
{
    // A key that reaches the dialog itself counts as a change even if the text stays the same, so
    // the next close asks.
    m_changed = true;
    QDialog::keyPressEvent(e);
}

void FormReplace::closeEvent(QCloseEvent* e)
{
    // Without a change m_replaceStr stays as it is: the list from setReplaceStr, or what a menu
    // entry left there. Declining empties it, which has the same effect for the caller as
    // cancelling.
    if (m_changed) {
        if (coffrel::Dialogs::askYesNo(QStringLiteral("要执行本次修改吗? "), QStringLiteral("提示")))
            m_replaceStr = crlfText(m_text);
        else
            m_replaceStr.clear();
    }
    m_changed = false;
    QDialog::closeEvent(e);
}
