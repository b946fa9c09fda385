/*
 * Shows a file dialog and suspends the calling coroutine until there is an answer. choose makes a
 * PickReply and shares it with the dialog's signal handlers; the first handler to answer stores
 * the paths and wakes the coroutine, which returns them. The reply is held through a shared
 * pointer because the dialog and the coroutine can end in either order.
 */
#include "QuorvaneApp/Desktop/QtFilePicker.hpp"

#include "QVNCore/Async/WaitList.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

#include <memory>
#include <optional>
#include <utility>

namespace qvn {
namespace {

// The first answer counts: accepted, rejected, or the dialog gone.
class PickReply {
public:
    explicit PickReply(Executor& executor) : answered_(executor) {}

    void answer(std::vector<std::string> paths) {
        // A closed dialog answers twice, first from finished and then from destroyed; without this
        // check the later empty list would replace the chosen paths.
        if (paths_) return;
        // Stored before waking, because the woken coroutine checks paths() again and would go back
        // to waiting if it were still unset.
        paths_ = std::move(paths);
        answered_.wakeAll();
    }
    const std::optional<std::vector<std::string>>& paths() const { return paths_; }
    WaitList& answered() { return answered_; }

private:
    // Unset means no answer yet; an empty list is an answer and stands for a cancelled pick.
    std::optional<std::vector<std::string>> paths_;
    WaitList answered_;
};

// Qt's dialog takes a chosen folder as the place to go into; with folders
// allowed, a choice of existing items is accepted as it stands.
class PickerDialog final : public QFileDialog {
public:
    explicit PickerDialog(bool foldersToo) : foldersToo_(foldersToo) {}

    void accept() override {
        if (foldersToo_ && allExist(selectedFiles())) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }

private:
    static bool allExist(const QStringList& paths) {
        // With nothing selected, the decision is left to QFileDialog::accept rather than closing
        // with an empty choice.
        if (paths.isEmpty()) return false;
        for (const QString& path : paths) {
            if (!QFileInfo::exists(path)) return false;
        }
        return true;
    }

    bool foldersToo_;
};

// Moves every item of the dialog's grid one row down and puts the message
// in the free first row.
void showMessageOnTop(QFileDialog& dialog, const QString& message) {
    auto* label = new QLabel(message, &dialog);
    label->setObjectName("pickerMessage");
    label->setWordWrap(true);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid) return;
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Placed> placed;
    // Taking an item shifts the others down, so index 0 is always the next one. The position is
    // read before takeAt, since the layout forgets it afterwards. The grid is emptied completely
    // before anything goes back, so that moved items don't mix with unmoved ones.
    while (grid->count() > 0) {
        Placed at{};
        grid->getItemPosition(0, &at.row, &at.column, &at.rowSpan, &at.columnSpan);
        at.item = grid->takeAt(0);
        placed.push_back(at);
    }
    const int columns = grid->columnCount();
    grid->addWidget(label, 0, 0, 1, columns);
    // addItem gives the ownership that takeAt released back to the grid. An item from row 0
    // spanning two rows now covers rows 1 and 2.
    for (const Placed& at : placed) grid->addItem(at.item, at.row + 1, at.column, at.rowSpan, at.columnSpan);
}

std::vector<std::string> localPaths(const QStringList& files) {
    std::vector<std::string> paths;
    for (const QString& file : files) paths.push_back(file.toStdString());
    return paths;
}

void openDialog(const FilePickRequest& request, const std::shared_ptr<PickReply>& reply) {
    auto* dialog = new PickerDialog(request.directories);
    // The dialog has no parent, so closing it is what frees it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName("filePicker");
    // Set before showMessageOnTop, which needs the grid layout of Qt's own widget dialog.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ReadOnly);
    dialog->setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setDirectory(QDir::homePath());
    dialog->setWindowTitle("Choose Files");
    dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    showMessageOnTop(*dialog, "Choose files to give to the agent.");
    // The dialog can still be read here, because deletion on close is deferred until after
    // finished has been emitted.
    QObject::connect(dialog, &QDialog::finished, [dialog, reply](int result) {
        reply->answer(result == QDialog::Accepted ? localPaths(dialog->selectedFiles()) : std::vector<std::string>{});
    });
    // Covers a dialog destroyed without finishing. It captures only the reply, as the dialog is
    // already being torn down.
    QObject::connect(dialog, &QObject::destroyed, [reply] { reply->answer({}); });
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace

Task<std::vector<std::string>> QtFilePicker::choose(FilePickRequest request) {
    const auto reply = std::make_shared<PickReply>(executor_);
    openDialog(request, reply);
    while (!reply->paths()) co_await reply->answered().wait();
    co_return *reply->paths();
}

} // namespace qvn
