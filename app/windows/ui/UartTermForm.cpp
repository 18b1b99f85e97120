#include "app/windows/ui/UartTermForm.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSerialPort>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "app/model/constants.h"
#include "app/model/uartport.h"
#include "app/model/vars.h"
#include "app/windows/TermHub.h"
#include "app/windows/ui/UartTermSettingsForm.h"
#include "platform/com_ports.h"
#include "platform/messages.h"

namespace {

// The memo keeps the newest lines only, so that a program that never stops sending cannot fill
// the memory or slow the window down.
constexpr int MemoLines = 10000;
// About 30 batches a second.
constexpr int BatchMilliseconds = 33;
// One turn of the event loop shows at most this much (about 2 ms of work).
constexpr std::size_t PieceBytes = 64 * 1024;
// One read of the port takes at most this much.
constexpr qint64 ReadChunk = 4096;

QSerialPort::Parity ParityOf(int parity) {
    switch (parity) {
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::EvenParity;
    case 3:
        return QSerialPort::MarkParity;
    case 4:
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}

QSerialPort::FlowControl FlowOf(TermPortConfig::Flow flow) {
    switch (flow) {
    case TermPortConfig::Flow::Hardware:
        return QSerialPort::HardwareControl;
    case TermPortConfig::Flow::Software:
        return QSerialPort::SoftwareControl;
    case TermPortConfig::Flow::None:
        break;
    }
    return QSerialPort::NoFlowControl;
}

void ApplyPortConfig(QSerialPort &port, const TermPortConfig &config) {
    const std::string device = platform::ComPortDevice(platform::Settings(), config.Port);
    port.setPortName(QString::fromStdString(device));
    port.setBaudRate(config.BaudRate);
    port.setDataBits(static_cast<QSerialPort::DataBits>(config.DataBits));
    port.setStopBits(config.StopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port.setParity(ParityOf(config.Parity));
    port.setFlowControl(FlowOf(config.FlowControl));
    port.setProperty("Dtr", config.Dtr);
    port.setProperty("ComName", QString::fromLatin1(platform::ComPortName(config.Port)));
}

// The bytes a key press types: Enter 13, Backspace 8, Escape 27, Ctrl with a letter 1 to 26, and
// otherwise the Latin-1 characters of the key's text (control characters included). Keys without
// a character (arrows, Ctrl+Insert), keys with Alt (the menus') and characters beyond Latin-1 type
// nothing.
QByteArray TypedBytes(const QKeyEvent &event) {
    const int key = event.key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return QByteArray(1, '\r');
    if (event.modifiers() & Qt::AltModifier) return {};
    if (key == Qt::Key_Backspace) return QByteArray(1, '\b');
    if (key == Qt::Key_Escape) return QByteArray(1, '\x1B');
    if (event.modifiers() & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return QByteArray(1, char(key - Qt::Key_A + 1));
        return {};
    }
    QByteArray bytes;
    for (const QChar c : event.text()) {
        if (c.unicode() > 0xFF) return {};
        bytes.append(char(c.unicode()));
    }
    return bytes;
}

// Makes room for `breaks` more line breaks within the memo's line limit. The document's own limit
// would lay out every block it drops (a cursor moves over them); a selection by positions does not.
void DropOldestLines(QPlainTextEdit &memo, qsizetype breaks) {
    QTextDocument *document = memo.document();
    const int blocks = document->blockCount();
    const int excess = int(std::min<qsizetype>(blocks + breaks - MemoLines, blocks - 1));
    if (excess <= 0) return;
    QTextCursor cut(document);
    cut.beginEditBlock(); // no layout while the cursor moves
    cut.setPosition(document->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    cut.endEditBlock();
}

} // namespace

void ApplyUart0PortSettings(QSerialPort &port) {
    ApplyPortConfig(port, TermPortConfigFor(0, ProjectSettings.Uart0Terminal));
}

void ApplyUart1PortSettings(QSerialPort &port) {
    ApplyPortConfig(port, TermPortConfigFor(1, ProjectSettings.Uart1Terminal));
}

void TTermMemo::keyPressEvent(QKeyEvent *event) {
    if (KeyHandler && KeyHandler(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

TUartMemoForm::TUartMemoForm(int channel, const char *caption, QWidget *parent)
    : QWidget(parent), channel_(channel), hub_(UartHub(channel)) {
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);

    Memo = new TTermMemo(this);
    Memo->setObjectName("Memo");
    Memo->setFrameShape(QFrame::NoFrame);
    Memo->setReadOnly(true);
    Memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setMaximumBlockCount(MemoLines);
    QPalette palette = Memo->palette();
    palette.setColor(QPalette::Base, Qt::white);
    // The selection stays visible when the memo loses the focus.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    Memo->setPalette(palette);
    Memo->KeyHandler = [this](QKeyEvent *event) { return MemoKeyPress(event); };

    auto *statusBar = new QStatusBar(this);
    statusBar->setObjectName("StatusBar");
    statusBar->setSizeGripEnabled(false);
    const int widths[2] = {150, 50};
    for (int i = 0; i < 2; ++i) {
        StatusPanels[i] = new QLabel(statusBar);
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        statusBar->addWidget(StatusPanels[i], i);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo);
    layout->addWidget(statusBar);

    TermMenu = new QMenu(this);
    TermMenu->setObjectName("TermMenu");
    auto item = [this](const char *name, const char *text, void (TUartMemoForm::*click)()) {
        QAction *action = TermMenu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, click);
        return action;
    };
    ClearTermItem = item("ClearTermItem", "Clear Term", &TUartMemoForm::ClearTermItemClick);
    ConnectItem = item("ConnectItem", "Connect", &TUartMemoForm::ConnectItemClick);
    DisconnectItem = item("DisconnectItem", "Disconnect", &TUartMemoForm::DisconnectItemClick);
    SetttingsItem = item("SetttingsItem", "Settings", &TUartMemoForm::SetttingsItemClick);
    Memo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        TermMenuPopup();
        TermMenu->popup(Memo->mapToGlobal(at));
    });

    Port = new QSerialPort(this);
    Port->setObjectName(channel == 0 ? "Uart0Port" : "Uart1Port");
    connect(Port, &QSerialPort::readyRead, this, &TUartMemoForm::PortRxChar);
    connect(Port, &QSerialPort::bytesWritten, this, [this](qint64 bytes) {
        sent_ += static_cast<uint64_t>(bytes);
        if (Port->bytesToWrite() < qint64(TermMaxUnsent)) UpdateStatusBar();
    });
    connect(Port, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { PortError(error); });

    batchTimer_ = new QTimer(this);
    batchTimer_->setObjectName("BatchTimer");
    connect(batchTimer_, &QTimer::timeout, this, &TUartMemoForm::ShowBatch);
    batchTimer_->start(BatchMilliseconds);

    FormCreate();
}

TUartMemoForm::~TUartMemoForm() {
    hub_.Detach(this);
}

TerminalSettingsType &TUartMemoForm::Settings() const {
    return channel_ == 0 ? ProjectSettings.Uart0Terminal : ProjectSettings.Uart1Terminal;
}

void TUartMemoForm::FormCreate() {
    // Only the UART 0 terminal rewinds, and only in a hardware project: the old text stays shown
    // until the first new byte.
    const bool rewind = channel_ == 0 && ProjectSettings.TargetType == 1;
    sink_.Reset();
    AppendText(hub_.Attach(this, rewind));
    Memo->moveCursor(QTextCursor::End);
    UpdateStatusBar();
}

void TUartMemoForm::closeEvent(QCloseEvent *event) {
    if (Port->isOpen()) Port->close();
    hub_.Detach(this);
    event->accept();
}

void TUartMemoForm::AppendText(std::string_view bytes) {
    const std::string text = sink_.Feed(bytes);
    if (text.empty()) return;
    QScrollBar *bar = Memo->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    // A batch of more lines than the memo keeps: only its newest lines are inserted.
    QString shown = QString::fromUtf8(text.data(), qsizetype(text.size()));
    qsizetype cut = shown.size();
    for (int lines = 0; lines <= MemoLines && cut > 0; ++lines)
        cut = shown.lastIndexOf('\n', cut - 1);
    if (cut > 0) {
        Memo->clear();
        shown.remove(0, cut + 1);
    }
    DropOldestLines(*Memo, shown.count('\n'));
    // Inserted at the end through a cursor of its own, never at the caret: a selection the user
    // made is neither replaced nor split by arriving text.
    QTextCursor end(Memo->document());
    end.movePosition(QTextCursor::End);
    end.insertText(shown);
    if (atEnd) bar->setValue(bar->maximum());
}

void TUartMemoForm::SendChar(char c) {
    AppendText(std::string_view(&c, 1));
}

bool TUartMemoForm::ShowPiece() {
    const std::string arrived = hub_.Take(this);
    if (!arrived.empty()) {
        if (backlogAt_ * 2 >= backlog_.size()) { // the shown part goes when it is the larger half
            backlog_.erase(0, backlogAt_);
            backlogAt_ = 0;
        }
        backlog_ += arrived;
        // Beyond the hub's own limit the oldest text is dropped, as the hub drops it.
        backlogAt_ =
            std::max(backlogAt_, backlog_.size() - std::min(backlog_.size(), TerminalHub::PendingLimit));
    }
    const std::size_t piece = std::min(PieceBytes, backlog_.size() - backlogAt_);
    if (piece == 0) return false;
    AppendText(std::string_view(backlog_).substr(backlogAt_, piece));
    backlogAt_ += piece;
    if (backlogAt_ < backlog_.size()) return true;
    backlog_.clear();
    backlogAt_ = 0;
    return false;
}

void TUartMemoForm::ShowPending() {
    while (ShowPiece()) {
    }
}

void TUartMemoForm::ShowBatch() {
    if (!ShowPiece() || pieceQueued_) return;
    pieceQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        pieceQueued_ = false;
        ShowBatch();
    });
}

bool TUartMemoForm::Connected() const {
    return Port->isOpen();
}

void TUartMemoForm::UpdateStatusBar() {
    TermPortState state = TermPortState::Disconnected;
    if (Port->isOpen())
        state = Port->bytesToWrite() >= qint64(TermMaxUnsent) ? TermPortState::WriteBlocked
                                                              : TermPortState::Connected;
    const auto texts = TermStatusTexts(ProjectSettings.TargetType, state, Settings());
    for (int i = 0; i < 2; ++i)
        StatusPanels[i]->setText(QString::fromStdString(texts[i]));
}

void TUartMemoForm::TermMenuPopup() {
    const TermMenuStates states = TermMenuPopupStates(ProjectSettings.TargetType, Connected());
    ClearTermItem->setEnabled(states.ClearTerm);
    ConnectItem->setEnabled(states.Connect);
    DisconnectItem->setEnabled(states.Disconnect);
    SetttingsItem->setEnabled(states.Settings);
}

void TUartMemoForm::ClearTermItemClick() {
    Memo->clear();
    sink_.Reset();
    hub_.Rewind();
    Memo->moveCursor(QTextCursor::End);
}

void TUartMemoForm::ConnectItemClick() {
    if (Port->isOpen()) return;
    if (channel_ == 0) {
        ApplyUart0PortSettings(*Port);
    } else {
        ApplyUart1PortSettings(*Port);
    }
    if (Port->open(QIODevice::ReadWrite)) {
        // A line the device cannot drive (a pseudo-terminal has no DTR) is no failure.
        if (Port->property("Dtr").toBool()) Port->setDataTerminalReady(true);
        Port->clearError();
    } else {
        const std::string name = Port->property("ComName").toString().toStdString();
        platform::ShowMessageDetails("Error", "Port " + name + " could not be opened.",
                                     Port->portName().toStdString() + ": " +
                                         Port->errorString().toStdString());
        Port->clearError();
    }
    UpdateStatusBar();
}

void TUartMemoForm::DisconnectItemClick() {
    if (Port->isOpen()) Port->close();
    UpdateStatusBar();
}

void TUartMemoForm::SetttingsItemClick() {
    auto *dialog = channel_ == 0 ? static_cast<TUartTermSettingsForm *>(new TUart0TermSettingsForm(this))
                                 : new TUart1TermSettingsForm(this);
    dialog->StatusBarChanged = [this] { UpdateStatusBar(); };
    dialog->show();
}

bool TUartMemoForm::MemoKeyPress(QKeyEvent *event) {
    const QByteArray bytes = TypedBytes(*event);
    if (bytes.isEmpty()) return false; // no character: the memo moves, selects or copies
    // Ctrl+C is the byte 3 and, as in any edit, a copy of the selection (before typing moves the
    // caret to the end).
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_C &&
        Memo->textCursor().hasSelection())
        Memo->copy();
    for (const char byte : bytes)
        TypeChar(static_cast<uint8_t>(byte));
    return true;
}

bool TUartMemoForm::TypeChar(uint8_t byte) {
    const bool queued = channel_ == 0 ? Uart0TypeChar(byte) : Uart1TypeChar(byte);
    const bool connected = Port->isOpen();
    bool written = false;
    if (TermPortTakes(connected, connected ? std::size_t(Port->bytesToWrite()) : 0)) {
        const char c = static_cast<char>(byte);
        written = Port->write(&c, 1) == 1;
    }
    const bool refused = TermKeyRefused(ProjectSettings.TargetType, queued, connected, written);
    if (refused) QApplication::beep();
    if (connected) UpdateStatusBar();
    Memo->moveCursor(QTextCursor::End);
    return !refused;
}

void TUartMemoForm::PortRxChar() {
    if (!Port->isOpen()) return;
    const QByteArray data = Port->read(ReadChunk);
    if (!data.isEmpty()) hub_.Received(std::string_view(data.constData(), std::size_t(data.size())));
    // The rest in later turns of the event loop, so a fast port cannot hold the window.
    if (Port->bytesAvailable() > 0) QTimer::singleShot(0, this, &TUartMemoForm::PortRxChar);
}

void TUartMemoForm::PortError(int error) {
    // Qt reports a device that went away as a resource error, or as a read error on a
    // pseudo-terminal whose other end closed.
    if ((error != QSerialPort::ResourceError && error != QSerialPort::ReadError) || !Port->isOpen()) return;
    // The device went away (an adapter unplugged): disconnected and said so, so that the status
    // never shows a connection that no longer exists.
    const std::string name = Port->property("ComName").toString().toStdString();
    const std::string details = Port->portName().toStdString() + ": " + Port->errorString().toStdString();
    Port->close();
    Port->clearError();
    UpdateStatusBar();
    platform::ShowMessageDetails("Error", "Port " + name + " was disconnected.", details);
}
