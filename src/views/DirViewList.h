#pragma once

#include <QIcon>
#include <QMetaType>
#include <QString>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/FolderItem.h"

namespace velmar {

// A folder shown as a tree with the columns name, size and date. A folder row
// is read from disk only when it is expanded, and read again at every
// expansion. Every row carries its FolderItem (see itemOf). The item the user
// clicks or double-clicks is published through the signals below and in
// Module1::showitem.
class DirViewList : public QTreeWidget {
  Q_OBJECT

 public:
  // Three columns by default; an owner may call setColumnCount(2) to drop the
  // date column.
  explicit DirViewList(QWidget* parent = nullptr);

  // Rows carry a folder or document icon.
  bool displayFinderIcons = true;

  // Shows folder as the single, collapsed root row; anything else that exists
  // as a single plain row. A missing item changes nothing.
  void scanDir(const FolderItem& folder);

  // The item of a row (the tag of its first cell); names nothing for nullptr.
  static FolderItem itemOf(const QTreeWidgetItem* row);
  // The item of the selected row; names nothing when no row is selected.
  FolderItem selectedFolderItem() const;

  // Ticks of 1/60 s for the type-ahead window and the scan's event turns;
  // tests give a clock of their own. An empty function restores the real one.
  void setTickSource(std::function<std::int32_t()> ticks);

  // The handlers of the list's events. The widget calls them from its own
  // input; they are public so that a holder (or a test) can act as the user.
  void Event_HeaderPressed(int column);
  // One typed key (or several, as Qt hands them over) for the type-ahead search.
  void Event_KeyDown(const QString& key);
  void Event_Change();
  void Event_DoubleClick();
  void Event_ExpandRow(QTreeWidgetItem* row);
  // Shades the cells of the column whose header was pressed last.
  void Event_CellBackgroundPaint(QPainter& painter, const QRect& cell, int column) const;
  // Runs when the list is first shown: headings, column widths, then Open.
  void Event_Open();

 signals:
  // The selection changed to a row (before Change).
  void itemClicked(const velmar::FolderItem& item);
  // A row was double-clicked (before DoubleClick).
  void itemDoubleClicked(const velmar::FolderItem& item);
  void DoubleClick();
  void Change();
  void Open();

 protected:
  void scan(const FolderItem& item);
  void addDir(const FolderItem& item);
  void addItem(const FolderItem& item);
  QIcon dirIcon();
  QIcon docIcon();

  // Qt's own type-ahead hands its keys to Event_KeyDown instead.
  void keyboardSearch(const QString& search) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  FolderItem baseDir;
  std::int32_t lastTicks = 0;
  QString lastKeyPressed;
  std::int32_t lastKeyPressedAt = 0;
  // The column whose header was pressed last, shaded; -1 for none.
  int lastPressedHeader = -1;
  QIcon _docIcon;
  QIcon _dirIcon;

 private:
  // A folder row being read. Events handled during the read may expand
  // another row (read inside this one) or remove this row.
  struct Reading {
    QTreeWidgetItem* row;
    bool abandoned = false;
  };

  QTreeWidgetItem* newRow(const FolderItem& item);
  void appendRow(QTreeWidgetItem* row);
  void collapseRow(QTreeWidgetItem* row);
  void applyHeadings();
  void applyColumnWidths();
  std::int32_t ticks() const;

  // Innermost last; new rows go under the innermost row.
  std::vector<Reading*> mReadings;
  std::function<std::int32_t()> mTicks;
  bool mOpened = false;
};

}  // namespace velmar

Q_DECLARE_METATYPE(velmar::FolderItem)
