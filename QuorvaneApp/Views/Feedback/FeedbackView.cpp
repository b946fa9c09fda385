/*
 * Builds the feedback sheet's widgets once and keeps them in step with one form object. An edit
 * goes from a control into form_, and refresh() then copies the form's state back to the widgets,
 * so the rules on limits, warnings and labels stay in the form. Sending takes an entry from the
 * form, submits it in a coroutine and applies the answer to the same form, provided the sheet
 * still exists. The first refresh() must come after the form and footer are built, because it uses
 * their widgets without null checks.
 */
#include "QuorvaneApp/Views/Feedback/FeedbackView.hpp"

#include "QuorvaneApp/Views/Kit/Fonts.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Feedback/SendSpinner.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/GlassField.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/KitPieces.hpp"
#include "QuorvaneApp/Views/Kit/KitAnimation.hpp"
#include "QuorvaneApp/Views/Kit/LiquidSegmentedControl.hpp"
#include "QuorvaneApp/Views/Kit/SectionTitle.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"
#include "QuorvaneApp/Views/Settings/StepSheet.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>

namespace qvn {
namespace {

// Room kept under the counter when the form scrolls to it.
constexpr int kCounterMargin = 6;

void paintLabel(QLabel& label, Srgb colour) {
    label.setStyleSheet(QString("color: %1").arg(toQColor(colour).name()));
}

// A rounded rectangle in one colour, edged inside with a 1-point line.
class MessageBox final : public QWidget {
public:
    MessageBox(Srgb fill, std::optional<Srgb> edge, double radius) : fill_(fill), edge_(edge), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override { paintRoundedPanel(*this, fill_, edge_, radius_); }

private:
    Srgb fill_;
    std::optional<Srgb> edge_;
    double radius_;
};

// The footer's surface with its top rule.
class FooterBand final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), toQColor(palette::surface));
        painter.fillRect(QRect(0, 0, width(), 1), toQColor(palette::border));
    }
};

} // namespace

// Puts the header, a rule, the stacked content and the footer in one column. The form is page 0 of
// the stack, and refresh() adds the success pane as page 1 when there is one to show. alive_ holds
// this sheet's address in a shared slot that the send coroutine watches through a weak pointer.
FeedbackView::FeedbackView(AppContext& context, FeedbackStore store, DiagnosticsReader diagnostics,
                           std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), context_(context), store_(std::move(store)), diagnostics_(std::move(diagnostics)),
      dismiss_(std::move(dismiss)), alive_(std::make_shared<FeedbackView*>(this)) {
    setObjectName("feedback");
    setFixedSize(460, 540);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(palette::background));
    setPalette(colours);

    auto* bands = bareLayout<QVBoxLayout>(this, 0);
    bands->addWidget(header());
    bands->addWidget(sheetRule());
    content_ = new QStackedLayout;
    content_->addWidget(formPane());
    bands->addLayout(content_, 1);
    bands->addWidget(footer());

    // Key_Return is the main key and Key_Enter the one on the keypad. The context limits both
    // shortcuts to the time when the focus is in the sheet or one of its children. They call
    // pressPrimary() directly, so they also arrive while the button is disabled; send() has to
    // cope with that.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { pressPrimary(); });
    }
    // Comes last, since it reaches into widgets made by formPane() and footer(), and gives them
    // their first texts and visibility.
    refresh();
}

// A submission can outlive the sheet. Its weak pointer stops locking once alive_ is destroyed, and
// the null written here covers a holder that still has the slot locked at that moment.
FeedbackView::~FeedbackView() { *alive_ = nullptr; }

QWidget& FeedbackView::caret() const { return *message_; }

QWidget* FeedbackView::header() {
    auto* band = new QWidget;
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(12);
    row->addWidget(new SymbolTile(symbolName("bubble.left.and.bubble.right.fill"), 40, 19, 10, 0.12));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(sheetLabel(uiKey("Send feedback"), 17, 600, palette::cream));
    titles->addWidget(sheetLabel(uiKey("Bugs, ideas, or anything else."), 11, 400, palette::slate));
    row->addLayout(titles);
    row->addStretch();
    auto* close = new QPushButton;
    close->setFlat(true);
    // Return belongs to the primary button, never to the close button.
    close->setAutoDefault(false);
    close->setFixedSize(24, 24);
    close->setIcon(QIcon(symbolPixmap(symbolName("xmark"), 11, toQColor(palette::slate), devicePixelRatioF())));
    close->setStyleSheet("border: none; background: transparent");
    close->setToolTip(uiString(uiKey("Close")));
    close->setAccessibleName(uiString(uiKey("Close")));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (dismiss_) dismiss_();
    });
    row->addWidget(close, 0, Qt::AlignTop);
    return band;
}

QWidget* FeedbackView::formPane() {
    auto* scroll = new QScrollArea;
    verticalScrollLook(*scroll);
    // Set before the filter is installed, because eventFilter() dereferences it for whatever event
    // it receives.
    formScroll_ = scroll;
    scroll->viewport()->installEventFilter(this);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    auto* sections = bareLayout<QVBoxLayout>(column, 16);
    sections->setContentsMargins(20, 20, 20, 20);

    auto* category = new QWidget;
    QVBoxLayout* categoryLayout = bareLayout<QVBoxLayout>(category, 6);
    categoryLayout->addWidget(new SectionTitle(uiKey("Category")));
    categories_ = std::make_unique<LiquidSegmentedControl<FeedbackCategory>>(
        allCases<FeedbackCategory>(), [](const FeedbackCategory& value) { return titleKey(value); }, true);
    // The choice goes to the form first, and refresh() then reads it back, so the control, the bug
    // warning and the diagnostics texts follow the same value.
    categories_->onChosen([this](const FeedbackCategory& chosen) {
        form_.chooseCategory(chosen);
        refresh();
    });
    categoryLayout->addWidget(categories_->widget());
    bugWarning_ = new BannerView(uiString(uiKey("Bug reports are posted publicly on GitHub Issues. Don’t include personal information.")),
                                 Tone::warning);
    categoryLayout->addWidget(bugWarning_);
    sections->addWidget(category);
    sections->addWidget(messageSection());
    sections->addWidget(emailSection());
    sections->addWidget(diagnosticsSection());
    sections->addStretch();
    scroll->setWidget(column);
    return scroll;
}

// The editor sits in a painted box of fixed height, with its own label as placeholder and the
// counter below. The editor's text is not limited by the widget: followMessage() lets the form
// decide what is kept.
QWidget* FeedbackView::messageSection() {
    auto* widget = new QWidget;
    QVBoxLayout* layout = bareLayout<QVBoxLayout>(widget, 6);
    layout->addWidget(new SectionTitle(uiKey("What happened?")));
    auto* box = new MessageBox(palette::surface, palette::border, 10);
    box->setFixedHeight(160);
    auto* inside = new QVBoxLayout(box);
    // One point on each side keeps the editor off the box's painted edge.
    inside->setContentsMargins(1, 1, 1, 1);
    message_ = new QPlainTextEdit;
    message_->setFrameShape(QFrame::NoFrame);
    message_->setFont(uiFont(FontDesign::rounded, 11));
    message_->setStyleSheet(QString("QPlainTextEdit { background: transparent; color: %1; }")
                                .arg(toQColor(palette::cream).name()));
    message_->document()->setDocumentMargin(8);
    message_->setTabChangesFocus(true);
    message_->setAccessibleName(uiString(uiKey("What happened?")));
    inside->addWidget(message_);
    placeholder_ = sheetLabel(uiKey("What happened?"), 11, 400, palette::slate);
    // Becomes a child of the box after the editor did, so it is stacked above it. No layout places
    // it, hence the fixed position; refresh() hides it as soon as the form holds some text.
    placeholder_->setParent(box);
    placeholder_->setStyleSheet(QString("color: %1").arg(toQColor(palette::slate, 0.7).name(QColor::HexArgb)));
    placeholder_->move(13, 12);
    // Lets a click on the placeholder reach the editor beneath, which would otherwise not get the
    // focus from it.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(message_, &QPlainTextEdit::textChanged, this, [this] { followMessage(); });
    layout->addWidget(box);
    counter_ = new QLabel;
    counter_->setFont(uiFont(FontDesign::monospacedDigits, 9, 600));
    layout->addWidget(counter_, 0, Qt::AlignRight);
    return widget;
}

QWidget* FeedbackView::emailSection() {
    auto* widget = new QWidget;
    QVBoxLayout* layout = bareLayout<QVBoxLayout>(widget, 6);
    layout->addWidget(new SectionTitle(uiKey("Email (optional)")));
    email_ = new QLineEdit;
    email_->setPlaceholderText(QStringLiteral("you@example.com"));
    email_->setAccessibleName(uiString(uiKey("Email (optional)")));
    // refresh() leaves the field's text alone, so this handler cannot set itself off again and the
    // cursor stays where the user is typing.
    connect(email_, &QLineEdit::textChanged, this, [this](const QString& text) {
        form_.editEmail(text.toStdString());
        refresh();
    });
    layout->addWidget(new GlassField(email_, 9));
    emailError_ = sheetLabel(uiKey("That email doesn’t look right."), 9, 400, palette::orange);
    layout->addWidget(emailError_);
    // Only the starting text: the hint depends on the form, and refresh() sets it again after a
    // change.
    emailHint_ = sheetLabel(form_.emailHint(), 9, 400, palette::slate, true);
    layout->addWidget(emailHint_);
    return widget;
}

QWidget* FeedbackView::diagnosticsSection() {
    auto* widget = new QWidget;
    QVBoxLayout* layout = bareLayout<QVBoxLayout>(widget, 6);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(sheetLabel(uiKey("Include diagnostics"), 11, 500, palette::cream));
    row->addStretch();
    diagnosticsSwitch_ = new SwitchToggle(form_.includeDiagnostics());
    diagnosticsSwitch_->setAccessibleName(uiString(uiKey("Include diagnostics")));
    // The switch reports the wanted state to the form, and refresh() then shows the state the form
    // actually has, along with the matching caption and public warning.
    diagnosticsSwitch_->setOnChange([this](bool wanted) {
        form_.flipDiagnostics(wanted);
        refresh();
    });
    row->addWidget(diagnosticsSwitch_);
    layout->addLayout(row);
    diagnosticsCaption_ = sheetLabel(form_.diagnosticsCaption(), 9, 400, palette::slate, true);
    publicWarning_ = sheetLabel(uiKey("These diagnostics will be visible in the public GitHub issue."), 9, 400,
                           palette::amber, true);
    layout->addWidget(diagnosticsCaption_);
    layout->addWidget(publicWarning_);
    layout->addWidget(sheetLabel(FeedbackForm::privacyNote(), 9, 400, palette::slate, true));
    return widget;
}

QWidget* FeedbackView::footer() {
    auto* band = new FooterBand;
    QVBoxLayout* column = bareLayout<QVBoxLayout>(band, 10);
    column->setContentsMargins(20, 14, 20, 14);
    // Starts without text. refresh() hides it until the form reports a failure, and fills in text
    // and tone then.
    failure_ = new BannerView(QString(), Tone::warning);
    column->addWidget(failure_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch();
    primary_ = new KitButton(ButtonRole::primary, QString());
    primary_->setObjectName("send");
    spinner_ = new SendSpinner;
    primary_->setLeading(spinner_, 6);
    connect(primary_, &QAbstractButton::clicked, this, [this] { pressPrimary(); });
    row->addWidget(primary_);
    column->addLayout(row);
    return band;
}

// Builds the page shown after a successful submission. The stretches above and below centre the
// content vertically. Link::none leaves the button out, openIssue titles it "Open", and any other
// kind gets "Tip".
QWidget* FeedbackView::successPane(const FeedbackSuccessPane& pane) {
    auto* widget = new QWidget;
    auto* column = bareLayout<QVBoxLayout>(widget, 14);
    column->addStretch();
    auto* mark = new QLabel;
    mark->setPixmap(symbolPixmap(symbolName("checkmark.circle.fill"), 44, toQColor(palette::teal), devicePixelRatioF()));
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addWidget(sheetLabel(pane.title, 16, 600, palette::cream), 0, Qt::AlignHCenter);
    if (pane.link != FeedbackSuccessPane::Link::none) {
        const UIText title = pane.link == FeedbackSuccessPane::Link::openIssue ? uiKey("Open") : uiKey("Tip");
        auto* link = new KitButton(ButtonRole::secondary, uiString(title));
        // The address is copied into the handler, because the pane belongs to the refresh() call
        // that built this page and is gone by the time of a click.
        connect(link, &QAbstractButton::clicked, this,
                [this, address = pane.address] { context_.workspaceOpener().openURL(address); });
        column->addWidget(link, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    return widget;
}

// Replaces the whole form and then brings the widgets into line with it, the two text fields here
// and the rest in refresh().
void FeedbackView::setForm(FeedbackForm form) {
    form_ = std::move(form);
    {
        // Without the blockers, setting each text would come back through textChanged as a user's
        // edit of the new form, with a refresh() in between while the other field still shows the
        // old text. They end with this block, before the final refresh().
        const QSignalBlocker quietMessage(message_);
        const QSignalBlocker quietEmail(email_);
        message_->setPlainText(QString::fromStdString(form_.message()));
        email_->setText(QString::fromStdString(form_.email()));
    }
    refresh();
}

// A paste beyond the limit is cut at once; the cursor goes to the end.
void FeedbackView::followMessage() {
    const std::string typed = message_->toPlainText().toStdString();
    form_.editMessage(typed);
    // The form may keep less than was typed. Only then is the editor rewritten, since
    // setPlainText() resets the cursor and the undo history, which must not happen on ordinary
    // typing.
    if (form_.message() != typed) {
        // Rewriting the text would otherwise emit textChanged and enter this method again.
        const QSignalBlocker quiet(message_);
        message_->setPlainText(QString::fromStdString(form_.message()));
        message_->moveCursor(QTextCursor::End);
    }
    refresh();
}

// The footer's banner shortens the form: once the form has its new height,
// it scrolls as far as needed for the counter to show whole again.
bool FeedbackView::eventFilter(QObject* watched, QEvent* event) {
    // Not isVisible(): the first resize comes before the sheet shows.
    if (watched == formScroll_->viewport() && event->type() == QEvent::Resize && failure_ != nullptr &&
        !failure_->isHidden()) {
        // A filter runs before the viewport handles the resize itself, so scrolling now would work
        // with the old geometry. The zero timer waits for the event loop, and with the sheet as
        // its context the call is dropped if the sheet is destroyed first.
        QTimer::singleShot(0, this, [this] { formScroll_->ensureWidgetVisible(counter_, 0, kCounterMargin); });
    }
    // The resize is only observed, not consumed, so the scroll area still gets it.
    return QWidget::eventFilter(watched, event);
}

// The button, Return and Enter all end here. Once the form reports success the button reads "Done"
// and closes the sheet; before that it sends or retries.
void FeedbackView::pressPrimary() {
    if (form_.success()) {
        if (dismiss_) dismiss_();
        return;
    }
    send();
}

// Asks the form for an entry stamped with the current wall time. An empty answer means that the
// form cannot send now, and this check, not the button's disabled look, is what stops a key press
// from submitting then.
void FeedbackView::send() {
    const double now = secondsSince1970(context_.wallTime());
    std::optional<FeedbackEntry> entry = form_.makeEntry(now, diagnostics_);
    if (!entry) return;
    // Shows the state makeEntry() left the form in before the submission starts.
    refresh();
    // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
    // coroutine's frame across co_await, whereas captures would live in the lambda object, which
    // is gone after this statement. The store and the entry are therefore the coroutine's own, and
    // the submission runs on without the sheet.
    spawn(context_.executor(),
          [](FeedbackStore store, FeedbackEntry entry, std::weak_ptr<FeedbackView*> view) -> Task<void> {
              const FeedbackSubmitResult result = co_await store.submit(std::move(entry));
              // The sheet may have closed during the wait, so it is looked up only after co_await.
              // If it is gone the result is dropped without touching any widget.
              const auto shown = view.lock();
              if (!shown || *shown == nullptr) co_return;
              (*shown)->form_.apply(result);
              (*shown)->refresh();
          }(store_, std::move(*entry), alive_));
}

// Copies the form's whole state to the widgets. It can be called after any change, and does so
// with no memory of what changed; the one thing it remembers is whether the success page was
// added.
void FeedbackView::refresh() {
    // The flag keeps later calls from adding a second page. It is not reset, so the switch to
    // success is one-way for this sheet. The form is page 0, which makes the new page index 1.
    if (const auto pane = form_.successPane(); pane && !showsSuccess_) {
        showsSuccess_ = true;
        content_->addWidget(successPane(*pane));
        content_->setCurrentIndex(1);
    }
    categories_->setValue(form_.category());
    bugWarning_->setVisible(form_.showsBugWarning());
    placeholder_->setVisible(form_.message().empty());
    counter_->setText(uiString(form_.counter()));
    paintLabel(*counter_, form_.counterAtLimit() ? palette::orange : palette::slate);
    emailError_->setVisible(form_.emailLooksWrong());
    emailHint_->setText(uiString(form_.emailHint()));
    diagnosticsSwitch_->setValue(form_.includeDiagnostics());
    diagnosticsCaption_->setText(uiString(form_.diagnosticsCaption()));
    publicWarning_->setVisible(form_.publicDiagnosticsWarning().has_value());

    const std::optional<FeedbackBanner> banner = form_.failureBanner();
    // Showing the banner takes height from the form, and the resize that follows leads
    // eventFilter() to scroll to the counter.
    failure_->setVisible(banner.has_value());
    if (banner) failure_->setMessage(uiString(banner->text), banner->tone);
    // Motion is asked about on each refresh, so the form can leave the spinner out when low motion
    // stills it.
    spinner_->setVisible(form_.showsSpinner(motionStilled(*this, MotionRule::lowMotion)));
    primary_->setText(menuText(uiString(form_.success() ? uiKey("Done") : form_.sendLabel())));
    // After success the button must stay usable for closing, even though the form may have nothing
    // more to send.
    primary_->setEnabled(form_.success() || form_.canSend());
    // The new label or spinner can change the button's preferred width, so the footer's layout is
    // told to ask for it again.
    primary_->updateGeometry();
}

} // namespace qvn
