#pragma once
// The about box: the program's name and version on a skin picture in a frame of random colours, and a button
// that shows the details of this system.
#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

class programAbout : public QDialog {
    Q_OBJECT
public:
    explicit programAbout(QWidget* parent = nullptr);
    ~programAbout() override;

    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    // Shows the system's details in a message box (or says they cannot be had).
    void StartSysInfo();
    // The details shown: system, kernel, processor, Qt, screen.
    static QString systemDetails();
    // The picture the box paints under its labels.
    QImage backPicture() const { return m_back; }

    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void drawBack();
    QImage m_back;
    bool m_loaded = false;
};

namespace coffrel {
// The program's version, "major.minor.revision".
QString programVersion();
}  // namespace coffrel
