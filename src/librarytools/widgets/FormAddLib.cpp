/*
 * Puts the quick add and export job behind a dialog with a target field and its history, a list of
 * the items with their sizes, and a status line. The constructor wires the two callbacks of
 * m_quick, loads the history and proposes a target; Command1_Click changes the target and
 * Command2_Click runs the job on the same thread. During the run setStatusText lets pending events
 * through, so clicks and close requests can arrive in the middle; Command2_Click and done() test
 * running() for that reason. Position and history are written back once, by done().
 */
#include "librarytools/widgets/FormAddLib.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "common/Dialogs.h"
#include "common/cInifile.h"
#include "common/clsFilePath.h"
#include "common/widgets/ComboFill.h"
#include "librarytools/QuickAdd.h"
#include "ui/ViewSettings.h"
#include "ui/widgets/ModPubShareQt.h"

using coffrel::Dialogs;
using coffrel::librarytools::QuickAdd;
using coffrel::librarytools::QuickAddRow;

namespace {
const QString historySection = QStringLiteral("快捷添加文件目录表");
}

FormAddLib::FormAddLib(const QString& option, const QStringList& items, const QString& libname,
                       const QString& extname, QWidget* parent)
    : QDialog(parent), m_quick(std::make_unique<QuickAdd>(option, items, libname, extname))
{
    QFont ui(QStringLiteral("微软雅黑"));
    ui.setPointSizeF(10.5);
    setFont(ui);
    setObjectName(QStringLiteral("FormAddLib"));
    resize(700, 413);
    // Comes after resize() so that a placement it applies wins over the default of 700 by 413;
    // done() calls it with true under the same name.
    formSettings(QStringLiteral("快捷添加窗口定位"), this, false);
    setWindowTitle(m_quick->newLibraryMode() ? QStringLiteral("添加到一个新库中") : QStringLiteral("添加到一个旧库中"));
    if (m_quick->exportMode())
        setWindowTitle(QStringLiteral("导出库到目录"));
    text1 = new QComboBox(this);
    text1->setEditable(true);
    text1->setStyleSheet(QStringLiteral("QComboBox { background: #C0C0FF }"));
    Command1 = new QPushButton(QIcon::fromTheme(m_quick->exportMode() ? QStringLiteral("folder-open")
                                                                     : QStringLiteral("document-open")),
                               m_quick->libname(), this);
    Command2 = new QPushButton(QIcon::fromTheme(QStringLiteral("system-run")), QStringLiteral("执行"), this);
    Command3 = new QPushButton(QIcon::fromTheme(QStringLiteral("application-exit")), QStringLiteral("退出"), this);
    lvw1 = new QTreeWidget(this);
    lvw1->setRootIsDecorated(false);
    lvw1->setHeaderLabels({QStringLiteral("文件或目录名"), QStringLiteral("文件数"), QStringLiteral("大小(K)")});
    lvw1->setColumnWidth(0, 310);
    lvw1->setColumnWidth(1, 90);
    lvw1->setColumnWidth(2, 100);
    StatusBar1 = new QLabel(this);
    StatusBar1->setTextFormat(Qt::PlainText);  // the names of the files added
    StatusBar1->setStyleSheet(QStringLiteral("background: #C0C0FF; padding: 2px"));
    auto* g = new QGridLayout(this);
    g->addWidget(text1, 0, 0);
    g->addWidget(Command1, 0, 1);
    g->addWidget(lvw1, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    g->addLayout(buttons, 2, 0, 1, 2);
    g->addWidget(StatusBar1, 3, 0, 1, 2);
    g->setColumnStretch(0, 1);

    m_quick->status = [this](const QString& t) { setStatusText(t); };
    // Qt stacks override cursors: each on adds one and each off removes one, and the test skips an
    // off when none is set.
    m_quick->busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    };
    if (cInifile* ini = coffrel::settings()) {
        coffrel::ComboBoxItems c(text1);
        coffrel::filePath()->comboLoadFromIni(c, *ini, historySection);
    }
    // Set after the history is loaded, so the field first shows the proposed target and not a
    // history entry.
    text1->setEditText(m_quick->exportMode() ? m_quick->defaultExportPath() : m_quick->defaultLibFileName());
    // The window's back picture stays behind the boxes: they keep their own white.
    for (QWidget* box : std::initializer_list<QWidget*>{text1, lvw1}) {
        QPalette pal = box->palette();
        // Setting the role to its own brush marks Base as set on this widget, so a Base brush
        // given later to the window's palette is not inherited.
        pal.setBrush(QPalette::Base, pal.base());
        box->setPalette(pal);
    }
    fillItemList();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { reject(); });
}

FormAddLib::~FormAddLib()
{
    // In a destructor this virtual call reaches the class's own done(). It saves the settings of a
    // dialog that was never closed; one already closed and hidden is left as it is.
    done(QDialog::Rejected);
}

void FormAddLib::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window can be shown more than once; without the flag each showing would set the pictures
    // again.
    if (m_backSet)
        return;
    m_backSet = true;
    // A random skin picture behind the window, the file-list screen part's picture behind the list.
    setFormPictureWallPaper(this, 0);
    setListviewWallPaper(lvw1, 3, viewSettings[3].wallpaperId, 3);
}

void FormAddLib::fillItemList()
{
    lvw1->clear();
    for (const QuickAddRow& r : m_quick->itemRows()) {
        auto* it = new QTreeWidgetItem(lvw1);
        it->setText(0, r.text);
        it->setText(1, QString::number(r.files));
        it->setText(2, QuickAdd::sizeText(r.bytes));
        it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        it->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        if (r.total) {
            QFont f = it->font(0);
            f.setBold(true);
            for (int c = 0; c < 3; ++c)
                it->setFont(c, f);
        }
    }
}

void FormAddLib::Command1_Click()
{
    QString chosen;
    if (m_quick->exportMode()) {
        // An export goes into a folder: the field takes a folder, never a library file.
        chosen = Dialogs::folder(QStringLiteral("请选择导出目录"), text1->currentText());
        text1->setEditText(chosen);
    } else if (m_quick->newLibraryMode()) {
        chosen = Dialogs::saveFileName(QStringLiteral("请选择新") + m_quick->libname() + QStringLiteral("文件"),
                                       QString(), QStringLiteral("机密库文件 (*.cfk)"));
        // An existing file is replaced only by the run, after its yes here.
        text1->setEditText(m_quick->acceptNewLibraryFile(chosen) ? chosen : QString());
    } else {
        chosen = Dialogs::openFileName(QStringLiteral("请选择老") + m_quick->libname() + QStringLiteral("文件"),
                                       QString(), QStringLiteral("机密库文件 (*.cfk)"));
        // A file that does not exist empties the field, which also keeps it out of the history
        // below.
        text1->setEditText(coffrel::filePath()->fileExist(chosen) ? chosen : QString());
    }
    if (!text1->currentText().isEmpty()) {
        coffrel::ComboBoxItems c(text1);
        // Copied first, as changing the combo's list can change its edit text; the field then gets
        // the same text back.
        const QString keep = text1->currentText();
        coffrel::filePath()->comboAddItem(c, keep, 20, 0);
        text1->setEditText(keep);
    }
}

void FormAddLib::Command2_Click()
{
    if (m_quick->running())
        return;
    Command2->setEnabled(false);
    // Read once before the run: the field can be edited while events are let through, and the
    // history must take the target that was really used.
    const QString target = text1->currentText();
    const bool ok = m_quick->run(target);
    // A failed run adds nothing to the history. The entry is trimmed, while the field gets its
    // text back as typed.
    if (ok && !target.trimmed().isEmpty()) {
        coffrel::ComboBoxItems c(text1);
        coffrel::filePath()->comboAddItem(c, target.trimmed(), 20, 0);
        text1->setEditText(target);
    }
    Command2->setEnabled(true);
}

void FormAddLib::setStatusText(const QString& text)
{
    StatusBar1->setText(text);
    // The run holds the thread, so the label is painted at once instead of waiting for the event
    // loop, and the events are then handled by hand to keep the window responding.
    StatusBar1->repaint();
    QCoreApplication::processEvents();
}

QString FormAddLib::statusText() const
{
    return StatusBar1->text();
}

void FormAddLib::done(int r)
{
    if (m_quick->running())
        return;  // closing waits for the run's end
    if (!m_saved) {
        m_saved = true;
        formSettings(QStringLiteral("快捷添加窗口定位"), this, true);
        if (cInifile* ini = coffrel::settings()) {
            coffrel::ComboBoxItems c(text1);
            coffrel::filePath()->comboSaveToIni(c, *ini, historySection);
        }
    }
    // The destructor calls done() again after a normal close; skipping a hidden dialog keeps
    // QDialog from finishing a second time.
    if (isVisible())
        QDialog::done(r);
}
