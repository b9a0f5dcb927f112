// The folder tree with name, size and date columns, read from disk as its rows are expanded.
#include "views/DirViewList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <chrono>

#include "app/Module1.h"
#include "platform/Yield.h"

// Outside the namespace, as Q_INIT_RESOURCE requires; the static library's
// resources would otherwise be dropped by the linker.
static void initViewsResources() { Q_INIT_RESOURCE(views); }

namespace velmar {
namespace {

constexpr int kTagRole = Qt::UserRole;
constexpr int kSortRole = Qt::UserRole + 1;
constexpr std::int32_t kTypeAheadTicks = 29;
constexpr std::int32_t kEventTurnTicks = 180;
constexpr const char* kReadingMark = " (...)";
const QColor kHeaderShade(239, 239, 239);

// Sizes, counts and dates sort by value, not by their text.
class Row : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;

  bool operator<(const QTreeWidgetItem& other) const override {
    int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    QVariant mine = data(column, kSortRole);
    QVariant theirs = other.data(column, kSortRole);
    if (mine.isValid() && theirs.isValid()) return mine.toLongLong() < theirs.toLongLong();
    return QTreeWidgetItem::operator<(other);
  }
};

std::int32_t elapsed(std::int32_t now, std::int32_t since) {
  // Modulo arithmetic, so a tick count that wraps still gives the distance.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(since));
}

std::int32_t systemTicks() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms.count() * 60 / 1000));
}

// Thousands of bytes with one decimal and the locale's separator; "2 K" rather
// than "2.0 K", and a small file shows as "< 0.1 K" rather than as empty.
QString sizeText(std::uint64_t length) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  double kilo = static_cast<double>(length) / 1000.0;
  if (length > 0 && kilo < 0.05) return "< " + locale.toString(0.1, 'f', 1) + " K";
  QString text = locale.toString(kilo, 'f', 1);
  QString zero = locale.decimalPoint() + locale.zeroDigit();
  if (text.endsWith(zero)) text.chop(zero.size());
  return text + " K";
}

// The entry as the list shows it: a link by its target. Nothing for a link
// whose target is gone or an entry that vanished since the folder was listed.
FolderItem resolvedEntry(const FolderItem& folder, const FolderItem& entry) {
  FolderItem item = entry.IsSymlink() ? folder.Child(entry.Name()) : entry;
  return item.Exists() ? item : FolderItem();
}

}  // namespace

DirViewList::DirViewList(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(3);
  applyHeadings();
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // A double-click toggles the row itself, before the holder hears of it.
  setExpandsOnDoubleClick(false);
  header()->setSectionsClickable(true);

  connect(this, &QTreeWidget::itemExpanded, this, &DirViewList::Event_ExpandRow);
  connect(this, &QTreeWidget::itemCollapsed, this, &DirViewList::collapseRow);
  connect(this, &QTreeWidget::itemSelectionChanged, this, &DirViewList::Event_Change);
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this] { Event_DoubleClick(); });
  connect(header(), &QHeaderView::sectionClicked, this, &DirViewList::Event_HeaderPressed);
}

FolderItem DirViewList::itemOf(const QTreeWidgetItem* row) {
  return row ? row->data(0, kTagRole).value<FolderItem>() : FolderItem();
}

FolderItem DirViewList::selectedFolderItem() const {
  QList<QTreeWidgetItem*> rows = selectedItems();
  return rows.isEmpty() ? FolderItem() : itemOf(rows.first());
}

void DirViewList::setTickSource(std::function<std::int32_t()> ticks) { mTicks = std::move(ticks); }

std::int32_t DirViewList::ticks() const { return mTicks ? mTicks() : systemTicks(); }

void DirViewList::scanDir(const FolderItem& folder) {
  if (!folder.Exists()) return;
  baseDir = folder;
  for (Reading* reading : mReadings) reading->abandoned = true;
  clear();
  if (folder.IsFolder()) {
    addDir(folder);
  } else {
    auto* row = new Row(QStringList{QString::fromStdString(folder.Name())});
    row->setData(0, kTagRole, QVariant::fromValue(folder));
    row->setFlags(row->flags() | Qt::ItemNeverHasChildren);
    addTopLevelItem(row);
  }
}

void DirViewList::scan(const FolderItem& item) {
  if (!item.IsFolder()) {
    if (item.Visible()) addItem(item);
    return;
  }
  const std::uint32_t count = item.Count();
  for (std::uint32_t index = 1; index <= count; ++index) {
    FolderItem listed = item.Item(index);
    FolderItem entry = resolvedEntry(item, listed);
    if (!entry.IsNull()) {
      if (entry.IsFolder())
        addDir(entry);
      else if (listed.Visible())
        addItem(entry);
    }
    Yield();
    std::int32_t now = ticks();
    if (elapsed(now, lastTicks) > kEventTurnTicks) {
      QCoreApplication::processEvents();
      lastTicks = now;
    }
    if (!mReadings.empty() && mReadings.back()->abandoned) return;
  }
}

QTreeWidgetItem* DirViewList::newRow(const FolderItem& item) {
  auto* row = new Row;
  row->setText(0, QString::fromStdString(item.Name()));
  row->setData(0, kTagRole, QVariant::fromValue(item));
  // Not every file system keeps a creation date.
  std::optional<std::int64_t> created = item.CreationDate();
  if (!created) created = item.ModificationDate();
  if (created) {
    QDate date = QDateTime::fromSecsSinceEpoch(*created).date();
    row->setText(2, QLocale().toString(date, QLocale::ShortFormat));
    row->setData(2, kSortRole, static_cast<qlonglong>(*created));
  }
  return row;
}

void DirViewList::addDir(const FolderItem& item) {
  if (!item.IsFolder()) return;
  QTreeWidgetItem* row = newRow(item);
  row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  if (displayFinderIcons) row->setIcon(0, dirIcon());
  std::uint32_t count = item.Count();
  row->setText(1, QString::number(count) + " items");
  row->setData(1, kSortRole, static_cast<qlonglong>(count));
  appendRow(row);
}

void DirViewList::addItem(const FolderItem& item) {
  QTreeWidgetItem* row = newRow(item);
  row->setFlags(row->flags() | Qt::ItemNeverHasChildren);
  if (displayFinderIcons) row->setIcon(0, docIcon());
  std::uint64_t length = item.Length();
  row->setText(1, sizeText(length));
  row->setData(1, kSortRole, static_cast<qlonglong>(length));
  appendRow(row);
}

// An abandoned read adds nothing more, so rows added while one unwinds
// belong to a new root.
void DirViewList::appendRow(QTreeWidgetItem* row) {
  if (mReadings.empty() || mReadings.back()->abandoned)
    addTopLevelItem(row);
  else
    mReadings.back()->row->addChild(row);
}

void DirViewList::Event_ExpandRow(QTreeWidgetItem* row) {
  qDeleteAll(row->takeChildren());
  row->setText(0, row->text(0) + kReadingMark);
  Reading reading{row};
  mReadings.push_back(&reading);
  scan(itemOf(row));
  mReadings.pop_back();
  // An abandoned row may be gone; a collapsed one has lost its mark already.
  if (!reading.abandoned) row->setText(0, row->text(0).remove(kReadingMark));
}

// The children are read again at the next expansion. Reads in this row or
// below it stop, as their rows go.
void DirViewList::collapseRow(QTreeWidgetItem* row) {
  for (Reading* reading : mReadings) {
    for (QTreeWidgetItem* above = reading->row; above; above = above->parent())
      if (above == row) reading->abandoned = true;
  }
  row->setText(0, row->text(0).remove(kReadingMark));
  qDeleteAll(row->takeChildren());
}

void DirViewList::Event_Change() {
  QList<QTreeWidgetItem*> rows = selectedItems();
  if (rows.isEmpty()) return;
  FolderItem item = itemOf(rows.first());
  emit itemClicked(item);
  Module1::showitem = item;
  emit Change();
}

void DirViewList::Event_DoubleClick() {
  QList<QTreeWidgetItem*> rows = selectedItems();
  if (rows.isEmpty()) return;
  QTreeWidgetItem* row = rows.first();
  FolderItem item = itemOf(row);
  row->setExpanded(!row->isExpanded());
  Module1::showitem = item;
  emit itemDoubleClicked(item);
  emit DoubleClick();
}

void DirViewList::keyboardSearch(const QString& search) { Event_KeyDown(search); }

void DirViewList::Event_KeyDown(const QString& key) {
  std::int32_t now = ticks();
  if (elapsed(now, lastKeyPressedAt) > kTypeAheadTicks)
    lastKeyPressed = key;
  else
    lastKeyPressed += key;
  lastKeyPressedAt = now;

  clearSelection();
  QString wanted = lastKeyPressed.toLower();
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    if ((*it)->text(0).toLower().startsWith(wanted)) {
      setCurrentItem(*it);
      scrollToItem(*it);
      return;
    }
  }
}

void DirViewList::Event_HeaderPressed(int column) {
  lastPressedHeader = column;
  if (!isSortingEnabled()) {
    // From now on the header sorts by itself, turning the order at each press.
    setSortingEnabled(true);
    sortByColumn(column, Qt::AscendingOrder);
  }
  viewport()->update();
}

void DirViewList::Event_CellBackgroundPaint(QPainter& painter, const QRect& cell, int column) const {
  if (column == lastPressedHeader) painter.fillRect(cell, kHeaderShade);
}

void DirViewList::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  for (int column = 0; column < columnCount(); ++column) {
    QRect cell(columnViewportPosition(column), option.rect.top(), columnWidth(column), option.rect.height());
    Event_CellBackgroundPaint(*painter, cell, column);
  }
  QTreeWidget::drawRow(painter, option, index);
}

void DirViewList::Event_Open() {
  applyHeadings();
  lastPressedHeader = -1;
  applyColumnWidths();
  emit Open();
}

void DirViewList::applyHeadings() {
  const QStringList headings{"Name", "Größe", "Datum"};
  for (int column = 0; column < std::min<int>(columnCount(), headings.size()); ++column)
    headerItem()->setText(column, headings[column]);
}

void DirViewList::showEvent(QShowEvent* event) {
  QTreeWidget::showEvent(event);
  if (mOpened) return;
  mOpened = true;
  Event_Open();
}

void DirViewList::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  applyColumnWidths();
}

// The name takes half the width and the size at least a fifth, as the list grows or shrinks.
void DirViewList::applyColumnWidths() {
  int width = viewport()->width();
  setColumnWidth(0, width / 2);
  if (columnCount() > 1) setColumnWidth(1, std::max(columnWidth(1), width / 5));
}

QIcon DirViewList::dirIcon() {
  if (_dirIcon.isNull()) {
    initViewsResources();
    _dirIcon = QIcon(":/views/Dir.png");
  }
  return _dirIcon;
}

QIcon DirViewList::docIcon() {
  if (_docIcon.isNull()) {
    initViewsResources();
    _docIcon = QIcon(":/views/Doc.png");
  }
  return _docIcon;
}

}  // namespace velmar
