#pragma once
// A small widget engine drawn with cairo: base widgets keep place, size, colours, font, focus and mouse
// state; the widget objects that own them paint through W_Paint and hear the input through the W_ handlers.
// A host (the panel window in ui/widgets) delivers the input and paints the collection.
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>

typedef struct _cairo cairo_t;

class cwWidget;
class cWidgetBase;
class cWidgets;

// What the widgets of one host share: the focus, the pointer, the pictures named by image keys.
class cWidgetRoot {
public:
    cwWidget* focusedWidget() const { return m_focus; }
    void setFocusedWidget(cwWidget* w);
    cwWidget* hoveredWidget() const { return m_hover; }
    void setHoveredWidget(cwWidget* w) { m_hover = w; }
    // Pictures the widgets draw by key.
    void addImage(const QString& key, const QImage& img) { m_images.insert(key, img); }
    QImage image(const QString& key) const { return m_images.value(key); }
    // Called by refresh(): the host repaints soon.
    std::function<void()> onRefresh;
    void forget(cwWidget* w);

private:
    cwWidget* m_focus = nullptr;
    cwWidget* m_hover = nullptr;
    QHash<QString, QImage> m_images;
};

// The engine's part of a widget. Colours are 24-bit with red in the low byte; -1 as back colour is none.
class cWidgetBase {
public:
    explicit cWidgetBase(cwWidget* owner);
    ~cWidgetBase();
    cwWidget* object() const { return m_owner; }
    cWidgetRoot* root() const { return m_root; }
    void setRoot(cWidgetRoot* r) { m_root = r; }
    cWidgets* Widgets();

    QString fontName = QStringLiteral("微软雅黑");
    double fontSize = 9;
    bool fontBold = false, fontItalic = false, fontUnderline = false;
    qint32 foreColor = 0;
    qint32 backColor = 0xF0F0F0;
    qint32 borderColor = 0x808080;
    qint32 hoverColor = 0xD77800;  // RGB(0, 120, 215)
    qint32 focusColor = 0xA05A00;  // RGB(0, 90, 160)
    double alpha = 1.0;
    // The opacity the widget paints with (its own times its containers').
    double alphaInherited() const { return alpha; }
    bool enabled = true;
    bool visible = true;
    QString accessKeys;
    bool isDefault = false;
    bool isCancel = false;
    QString imageKey;
    int imageSize() const;  // pixels of the square picture, 0 without a picture

    int left = 0, top = 0, width = 0, height = 0;
    int innerPaddingLeft = 0, innerPaddingTop = 0, innerPaddingRight = 0, innerPaddingBottom = 0;
    void setInnerPadding(int p) { innerPaddingLeft = innerPaddingTop = innerPaddingRight = innerPaddingBottom = p; }
    int innerLeft() const { return innerPaddingLeft; }
    int innerTop() const { return innerPaddingTop; }
    int innerWidth() const { return qMax(0, width - innerPaddingLeft - innerPaddingRight); }
    int innerHeight() const { return qMax(0, height - innerPaddingTop - innerPaddingBottom); }

    bool hasFocus() const;
    bool mouseOver() const;
    // Moves the widget; 0 for width or height keeps that size.
    void move(int l, int t, int w = 0, int h = 0);
    void refresh();
    void setFocus();

private:
    cwWidget* m_owner;
    cWidgetRoot* m_root = nullptr;
    cWidgets* m_children = nullptr;
};

// A widget object: owns its base widget and answers the engine's calls.
class cwWidget {
public:
    virtual ~cwWidget() = default;
    virtual cWidgetBase* Widget() = 0;
    // True for push buttons (the default button leaves Enter to a focused push button).
    virtual bool isPushButton() const { return false; }
    cWidgets* Widgets() { return Widget()->Widgets(); }

    // The context is translated so that (xAbs, yAbs) is the widget's top left corner in it.
    virtual void W_Paint(cairo_t* cc, double xAbs, double yAbs, double dxAligned, double dyAligned) = 0;
    virtual void W_Resize() {}
    virtual void W_Moving() {}
    virtual void W_GotFocus() {}
    virtual void W_LostFocus() {}
    virtual void W_AccessKeyPress(int& KeyAscii) { (void)KeyAscii; }
    virtual void W_KeyDown(int& KeyCode, int& Shift) { (void)KeyCode, (void)Shift; }
    virtual void W_KeyPress(int& KeyAscii) { (void)KeyAscii; }
    virtual void W_KeyUp(int& KeyCode, int& Shift) { (void)KeyCode, (void)Shift; }
    virtual void W_MouseEnter(cwWidget* MouseLeaveWidget) { (void)MouseLeaveWidget; }
    virtual void W_MouseLeave(cwWidget* MouseEnterWidget) { (void)MouseEnterWidget; }
    virtual void W_MouseDown(int Button, int Shift, double x, double y) { (void)Button, (void)Shift, (void)x, (void)y; }
    virtual void W_MouseMove(int Button, int Shift, double x, double y) { (void)Button, (void)Shift, (void)x, (void)y; }
    virtual void W_MouseUp(int Button, int Shift, double x, double y) { (void)Button, (void)Shift, (void)x, (void)y; }
};

// A keyed collection of widgets; it owns the widget objects added to it.
class cWidgets {
public:
    explicit cWidgets(cWidgetRoot* root) : m_root(root) {}
    ~cWidgets();
    cWidgets(const cWidgets&) = delete;
    cWidgets& operator=(const cWidgets&) = delete;
    // Adds the widget under `key` at the given place; returns it (nullptr when the key is taken).
    cwWidget* Add(cwWidget* w, const QString& key, int left, int top, int width, int height, bool visible = true,
                  int reserved = 0);
    cwWidget* Item(const QString& key) const;
    int Count() const { return int(m_items.size()); }
    const QList<cwWidget*>& items() const { return m_items; }
    void Clear();

private:
    cWidgetRoot* m_root;
    QList<cwWidget*> m_items;
    QList<QString> m_keys;
};

namespace coffrel {
// Sets the source colour: a 24-bit colour (red in the low byte) with an opacity.
void cairoSetColor(cairo_t* cr, qint32 color, double alpha);
// A rectangle with all four corners rounded by `radius`.
void cairoRoundedRect(cairo_t* cr, double x, double y, double w, double h, double radius);
struct WidgetFont {
    QString name;
    double size = 9;
    qint32 color = 0;
    bool bold = false, italic = false, underline = false, strikeout = false;
};
// Text in a box: alignment 0 left, 1 right, 2 centred; vAlign 0 top, 2 bottom, any other value centred.
// With singleLine the text stays on one line and ends with an ellipsis when too long, else it wraps.
void cairoDrawTextInBox(cairo_t* cr, const WidgetFont& font, double alpha, const QString& text, double x, double y,
                        double w, double h, bool singleLine, int alignment, double innerSpace, int vAlign);
// Paints the tree of widgets of a collection onto the context (widget coordinates from the origin).
void paintWidgets(cairo_t* cr, const cWidgets& widgets);
}  // namespace coffrel
