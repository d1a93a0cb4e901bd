#pragma once
// The settings window Form参数 ("设置参数"): which file types are stored compressed, the nine kinds' extension
// lists, the pane fonts, the main window's colours, the background pictures and colour filters of the screen
// parts, and the reading options. It edits the settings in memory (they reach the settings file when the main
// window closes): OK stores every tab and applies the fonts, colours, icons and toolbar to the main window;
// Cancel, Escape and the close box put back every value the window changed while it was open.
//
// No Q_OBJECT (moc cannot take the name): its controls are connected by member-function pointers and lambdas.
#include <QDialog>
#include <QList>
#include <array>
#include <memory>

#include "ui/FontRecord.h"
#include "ui/ViewSettings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class Cstatusbar;
struct MainWindowSettings;

class Form参数 : public QDialog {
public:
    static constexpr int fontCount = 10, colourCount = 15, compressCount = 11, thumbsPerPage = 60;

    explicit Form参数(QWidget* parent = nullptr);
    ~Form参数() override;

    // ---- Life cycle ------------------------------------------------------------------------------------
    // Fills every tab from the settings; a step that fails is skipped.
    void Form_Load();
    void Form_Unload();
    // OK: stores every tab, applies it to the main window and closes.
    void Command1_Click();
    // Cancel: every value changed while the window was open goes back; closes.
    void Command2_Click();

    // ---- Tab "压缩与格式" --------------------------------------------------------------------------------
    void Combo1_Click();
    void Text11_Change();
    // ---- Tab "其他" -------------------------------------------------------------------------------------
    void Command23_Click();
    void Command24_Click();
    void Command26_Click();
    // ---- Tab "字体" -------------------------------------------------------------------------------------
    void fontButton_Click(int index);
    void drawFontSample(int index);
    // ---- Tab "背景颜色" ---------------------------------------------------------------------------------
    void colourButton_Click(int index);
    qint32 sampleColour(int index) const { return m_sampleColours[size_t(index)]; }
    // ---- Tab "背景图块" ---------------------------------------------------------------------------------
    void Combo2_Click();
    void CheckBackPic_Click();
    void TextBackPic_Change();
    void Pics_Click(int index);
    void Command27_Click();
    void Command28_Click();
    void Command30_Click();
    void Command34_Click();
    void Command35_Click();
    void Slider1_Change();
    void drawPage();
    int page() const { return m_page; }
    int skinCount() const { return m_skinCount; }
    // The record the tab edits (1-30), record 1 while none is selected.
    int selectedRecord() const;

    // ---- Controls --------------------------------------------------------------------------------------
    QTabWidget* SSTab1 = nullptr;
    std::array<QWidget*, 5> Picture1{};
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QWidget* PicStatus = nullptr;
    std::array<QCheckBox*, compressCount> Check1{};
    QComboBox* Combo1 = nullptr;
    QPlainTextEdit* Text11 = nullptr;
    std::array<QRadioButton*, 3> Option1{}, Option2{}, Option3{};
    std::array<QRadioButton*, 2> Option4{}, Option5{};
    QLineEdit* Text6 = nullptr;
    QLineEdit* Text4 = nullptr;
    QLineEdit* Text5 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command23 = nullptr;
    QPushButton* Command24 = nullptr;
    QPushButton* Command26 = nullptr;
    std::array<QPushButton*, fontCount> fontButtons{};
    std::array<QLabel*, fontCount> fontSamples{};
    std::array<QPushButton*, colourCount> colourButtons{};
    std::array<QLabel*, colourCount> colourSamples{};
    QComboBox* Combo2 = nullptr;
    QPushButton* Command27 = nullptr;
    QPushButton* Command28 = nullptr;
    QPushButton* Command30 = nullptr;
    QPushButton* Command34 = nullptr;
    QPushButton* Command35 = nullptr;
    QLabel* Label39 = nullptr;
    QLabel* Label30 = nullptr;
    QSlider* Slider1 = nullptr;
    QCheckBox* CheckBackPic = nullptr;
    QLineEdit* TextBackPic = nullptr;
    QList<QLabel*> Pics;
    QWidget* Shape1 = nullptr;
    // Shown on the tab "背景图块" in place of thumbnails when the skin library has no pictures: where they come
    // from.
    QLabel* LabelNoSkins = nullptr;
    Cstatusbar* statusBar() const { return m_statusBar.get(); }

    // The font records of the tab "字体", in button order.
    static FontRecord* fontRecord(int index);

    // Every way of closing but OK puts back what the window changed; closing unloads it.
    void done(int result) override;
    void reject() override;

private:
    // What the window may change before OK, taken at load and put back by Cancel.
    struct Snapshot {
        std::array<QString, 10> kindLists;
        std::array<FontRecord, fontCount> fonts;
        std::array<ViewSettings, viewSettingsSlots> records;
    };
    void buildControls();
    void buildCompressTab(QWidget* panel);
    void buildFontTab(QWidget* panel);
    void buildColourTab(QWidget* panel);
    void buildBackTab(QWidget* page);
    void buildOtherTab(QWidget* panel);
    void fillOtherTab();
    void applyOtherTab();
    void takeColours();
    void setColourSamples();
    void fillRecordList();
    void setSwatch(QLabel* swatch, qint32 colour);
    QLabel* thumbnail(int index);
    MainWindowSettings& shellSettings();

    Snapshot m_snapshot;
    bool m_haveSnapshot = false;
    std::unique_ptr<Cstatusbar> m_statusBar;
    QButtonGroup* m_group1 = nullptr;
    QButtonGroup* m_group2 = nullptr;
    QButtonGroup* m_group3 = nullptr;
    QButtonGroup* m_group4 = nullptr;
    QButtonGroup* m_group5 = nullptr;
    std::array<qint32, colourCount> m_sampleColours{};
    int m_page = 1;
    int m_skinCount = 0;
    bool m_filling = false, m_loaded = false, m_unloaded = false, m_accepted = false;
};

namespace ModUI {
// Shows the settings window modally over `owner` (a fresh load each time); nothing when it is already open.
void showSettingsDialog(QWidget* owner);
}  // namespace ModUI
