// The archive list on the right of the main window and the step "Extrahieren".
#include <memory>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTreeWidget>

#include "app/Module1.h"
#include "mainwindow/ExtractionProgress.h"
#include "mainwindow/Window1.h"
#include "platform/TextEncoding.h"
#include "platform/Yield.h"
#include "platform/qt/Dialogs.h"
#include "views/DirViewList.h"
#include "views/ProgressWindow.h"
#include "zip/ZipArchive.h"
#include "zip/ZipEntry.h"
#include "zip/ZipFolderItem.h"

Q_DECLARE_METATYPE(std::shared_ptr<velmar::ZipFolderItem>)

namespace velmar {
namespace {

constexpr const char* kNoDownloadsFolder = "Der Download-Ordner existiert nicht.";
constexpr const char* kArchiveExtension = ".zip";
constexpr const char* kArchiveMissing = " ist nicht vorhanden.";
constexpr const char* kNotAFolder = "You did not choose a directory but a file.";
constexpr const char* kExtracted = "Erfolgreich extrahiert.";
constexpr const char* kExtractionFailed = "Error: ";
constexpr const char* kExtractAction = "Extract";
constexpr const char* kQuestionTitle = "Destination is not empty";
constexpr const char* kExtractingTitle = "Extrahieren";

enum Column { kNameColumn = 0, kSizeColumn = 1, kDateColumn = 2, kVersionsColumn = 3 };
constexpr int kNodeRole = Qt::UserRole;

std::shared_ptr<ZipFolderItem> nodeOf(const QTreeWidgetItem* row) {
  return row->data(kNameColumn, kNodeRole).value<std::shared_ptr<ZipFolderItem>>();
}

// The platform's short forms; the column is 106 pixels wide.
QString timeText(std::int64_t seconds) {
  const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds);
  const QLocale locale;
  return locale.toString(time.date(), QLocale::ShortFormat) + ' ' + locale.toString(time.time(), QLocale::ShortFormat);
}

QString totalsText(const ZipFolderItem& root) {
  return QStringLiteral("Bytes komprimiert: %1\nBytes extrahiert  : %2")
      .arg(root.TotalCompressedBytes())
      .arg(root.TotalItemLength());
}

QTreeWidgetItem* newRow(const ZipFolderItem& node) {
  auto* row = new QTreeWidgetItem(QStringList{QString::fromStdString(node.Name())});
  const std::shared_ptr<ZipEntry> entry = node.Entry();
  if (node.Directory()) {
    row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    row->setText(kSizeColumn, QStringLiteral("-"));
  } else {
    row->setFlags(row->flags() | Qt::ItemNeverHasChildren);
    if (entry) row->setText(kSizeColumn, QString::number(entry->Size()));
  }
  if (entry) {
    const std::optional<std::int64_t> time = entry->Time();
    row->setText(kDateColumn, time ? timeText(*time) : QStringLiteral("?"));
  }
  const std::size_t previous = node.PreviousVersions().size();
  if (previous > 0) row->setText(kVersionsColumn, QString::number(previous));
  return row;
}

// The first node below root whose extraction failed: a failing child leaves
// the message on itself, not on its ancestors. Nodes an extraction did not
// reach may keep messages of an earlier one, but they all come after it.
// The handles are held while pending: the tree makes them on demand and
// lets them go with their last holder.
std::shared_ptr<ZipFolderItem> failedNode(const std::shared_ptr<ZipFolderItem>& root) {
  std::vector<std::shared_ptr<ZipFolderItem>> pending{root};
  while (!pending.empty()) {
    std::shared_ptr<ZipFolderItem> node = std::move(pending.back());
    pending.pop_back();
    if (!node->LastErrorMessage().empty()) return node;
    const std::vector<std::shared_ptr<ZipFolderItem>> children = node->Children();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return root;
}

}  // namespace

void Window1::Prgr_Action(int /*index*/) {
  if (ProgrSelected()) {
    clearList();
    ZIPDaten();
  }
}

void Window1::ZIPDaten() {
  if (Module1::downfolder.IsNull() || !Module1::downfolder.Exists()) {
    tell(kNoDownloadsFolder);
    return;
  }
  extendDownloadName();
  FolderItem archive = Module1::downfolder.Child(Module1::downloadName + kArchiveExtension);
  if (archive.Exists()) {
    // Not every file system keeps a creation date.
    std::optional<std::int64_t> created = archive.CreationDate();
    if (!created) created = archive.ModificationDate();
    Datumsfeld->setText(
        created ? QLocale().toString(QDateTime::fromSecsSinceEpoch(*created).date(), QLocale::ShortFormat) : QString());
    ShowZipFile(archive, TextEncoding::UTF8());
    return;
  }
  tell(Module1::downloadName + kArchiveExtension + kArchiveMissing);
  Datumsfeld->clear();
  archiveInfo1->clear();
  closeZipFile();
}

void Window1::ShowZipFile(const FolderItem& file, const TextEncoding& encoding) {
  closeZipFile();
  zar = std::make_unique<ZipArchive>();
  if (!zar->Open(file, true, encoding, false, true)) {
    Dialogs::current().beep();
    tell(zar->ErrorMessage());
    return;
  }
  mListAlignedRight = true;
  for (int column : {kSizeColumn, kVersionsColumn})
    theList->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
  rebuildList();
}

void Window1::closeZipFile() {
  clearList();
  zar.reset();
}

void Window1::clearList() {
  theList->clear();
  ++mListGeneration;
}

void Window1::rebuildList() {
  // A failed write leaves the archive as it was; the listing reads what is there.
  zar->Flush();
  const std::shared_ptr<ZipFolderItem> root = zar->Tree(false);
  root->TotalItemCount();
  archiveInfo1->setText(totalsText(*root));
  clearList();
  addChildrenToList(root, nullptr);
}

void Window1::addChildrenToList(const std::shared_ptr<ZipFolderItem>& node, QTreeWidgetItem* parentRow) {
  const int generation = mListGeneration;
  for (const std::shared_ptr<ZipFolderItem>& child : node->Children()) {
    QTreeWidgetItem* row = newRow(*child);
    if (mListAlignedRight) {
      for (int column : {kSizeColumn, kVersionsColumn})
        row->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    row->setData(kNameColumn, kNodeRole, QVariant::fromValue(child));
    if (parentRow != nullptr)
      parentRow->addChild(row);
    else
      theList->addTopLevelItem(row);
    // Expanding the first row fills it at once, so a single top folder opens expanded.
    if (child->Directory()) theList->topLevelItem(0)->setExpanded(true);
    Yield();
    // The rows went while the event loop ran.
    if (generation != mListGeneration) return;
  }
}

void Window1::theList_ExpandRow(QTreeWidgetItem* row) {
  qDeleteAll(row->takeChildren());
  addChildrenToList(nodeOf(row), row);
}

void Window1::Entpacken_Action() {
  extendDownloadName();
  // The item itself: a link left in its place is removed, not what it points to.
  FolderItem former = Module1::downfolder.TrueChild(Module1::downloadName);
  if (former.Exists()) deleteItem(former);
  if (archiveInfo1->text().isEmpty() || !zar || !zar->IsOpen()) return;
  extractFolder(zar->Tree(false));
  DirView1->scanDir(Module1::downfolder);
}

void Window1::extractFolder(const std::shared_ptr<ZipFolderItem>& node) {
  const FolderItem target = Module1::downfolder;
  if (target.IsNull()) return;
  if (target.Exists() && !target.IsFolder()) {
    tell(kNotAFolder);
    return;
  }
  if (node->HasChildren() && node->Count() > 1 && target.Exists() && target.Count() > 0) {
    const std::string question = "The folder you chose is not empty. Do you really want to extract " +
                                 std::to_string(node->Count()) + " items into this folder?";
    if (ShowMessageDialog(this, "ask", kExtractAction, "*", "", kQuestionTitle, question) !=
        static_cast<std::int32_t>(DialogButton::Action)) {
      return;
    }
  }
  if (extractWithProgress(*node, target)) {
    tell(kExtracted);
  } else {
    Dialogs::current().beep();
    tell(kExtractionFailed + failedNode(node)->LastErrorMessage());
  }
}

bool Window1::extractWithProgress(ZipFolderItem& node, const FolderItem& target) {
  ProgressWindow window(this, QString::fromUtf8(kExtractingTitle),
                        QString::fromStdString(Module1::downloadName + kArchiveExtension + " wird extrahiert."),
                        node.TotalCompressedBytes());
  zar->SetProgressMonitor(std::make_shared<ExtractionProgress>(window));
  const bool extracted = node.ExtractInto(target);
  zar->SetProgressMonitor(nullptr);
  return extracted;
}

}  // namespace velmar
