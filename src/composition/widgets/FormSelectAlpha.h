#pragma once
// The background settings dialog "过滤颜色与透明度" of the main window's panes (the top bar's "滤色"): one
// view-settings record, chosen in its list, edited in place: the gradient laid over the background (start and
// end colour, direction 0-3, alpha as the filter threshold), the wallpaper from the skin library and a picture
// file. Every change goes into the record at once and is reported through `changed` with the record's index;
// there is no cancel (the records are saved with the settings at shut-down).
#include <QDialog>
#include <QImage>
#include <functional>

#include "composition/widgets/FilterDialogParts.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace coffrel::composition {

class FormSelectAlpha : public QDialog {
    Q_OBJECT
public:
    explicit FormSelectAlpha(QWidget* parent = nullptr);

    // Shows record `record` (1-30); another value selects nothing.
    void setPicid(qint32 record);
    qint32 picid() const { return m_picid; }
    // The wallpaper the preview shows (the record's, or the random one drawn for id 0); 0 when none.
    qint32 previewWallpaperId() const { return m_previewId; }
    std::function<void(qint32 record)> changed;

    QComboBox* recordList() const { return m_list; }
    QCheckBox* useWallpaperBox() const { return m_useWallpaper; }
    QSlider* alphaSlider() const { return m_alpha; }
    QButtonGroup* directionButtons() const { return m_directions; }
    QLineEdit* fileEdit() const { return m_file; }
    QPushButton* wallpaperButton() const { return m_wallpaperButton; }
    QPushButton* fileButton() const { return m_fileButton; }
    QPushButton* startButton() const { return m_colours.startButton; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void showRecord();
    void report();
    void redrawPreview();
    void pickColour(bool start);
    void pickWallpaper();
    void pickFile();
    QString wallpaperText(qint32 id) const;

    qint32 m_picid = 0;
    bool m_filling = false;
    QComboBox* m_list;
    ColourButtons m_colours;
    QButtonGroup* m_directions;
    QSlider* m_alpha;
    QPushButton* m_wallpaperButton;
    QLabel* m_wallpaper;
    QCheckBox* m_useWallpaper;
    QPushButton* m_fileButton;
    QLineEdit* m_file;
    QLabel* m_status;
    QImage m_previewTile;
    qint32 m_previewId = 0;
};

}  // namespace coffrel::composition
