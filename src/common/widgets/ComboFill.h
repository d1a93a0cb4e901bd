#pragma once
// Real combo and list boxes behind coffrel::ComboItems, for the list helpers of the file utility object and
// the library object's lists: adapters that present a QComboBox or a QListWidget. Item data is kept under
// Qt::UserRole, the tag in the widget's "tag" property.
//   QComboBox* box = ...;
//   coffrel::ComboBoxItems items(box);
//   coffrel::filePath()->comboAddItem(items, path, 20, 0);
#include <QComboBox>
#include <QListWidget>

#include "common/ComboItems.h"

namespace coffrel {

class ComboBoxItems : public ComboItems {
public:
    explicit ComboBoxItems(QComboBox* box) : m_box(box) {}
    int count() const override;
    QString itemText(int i) const override;
    void setItemText(int i, const QString& s) override;
    qint32 itemData(int i) const override;
    void setItemData(int i, qint32 v) override;
    int addItem(const QString& s, int position = -1) override;
    void removeItem(int i) override;
    void clear() override;
    int currentIndex() const override;
    void setCurrentIndex(int i) override;
    QString text() const override;
    void setText(const QString& s) override;
    QString tag() const override;
    void setTag(const QString& s) override;

private:
    QComboBox* m_box;
};

class ListWidgetItems : public ComboItems {
public:
    explicit ListWidgetItems(QListWidget* list) : m_list(list) {}
    int count() const override;
    QString itemText(int i) const override;
    void setItemText(int i, const QString& s) override;
    qint32 itemData(int i) const override;
    void setItemData(int i, qint32 v) override;
    int addItem(const QString& s, int position = -1) override;
    void removeItem(int i) override;
    void clear() override;
    int currentIndex() const override;
    void setCurrentIndex(int i) override;
    QString text() const override;
    void setText(const QString& s) override;
    QString tag() const override;
    void setTag(const QString& s) override;

private:
    QListWidget* m_list;
};

}  // namespace coffrel
