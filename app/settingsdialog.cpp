/*
 * Lays out the form at fixed pixel positions and copies values between its controls and the
 * caller's settings, which it holds by reference. The constructor builds and connects the
 * controls; their values come from loadSettings at each showing by the program, which overwrites
 * edits left from a cancelled one. OK goes to storeSettings, which checks the scale before it
 * changes a setting and then accepts. Cancel rejects without storing.
 */
#include "app/settingsdialog.h"

#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

#include "app/prompts.h"
#include "app/uifonts.h"
#include "convert/settings_file.h"
#include "util/text.h"

namespace sarumo {

namespace {

// Returns the widget under its own type, so that creating, naming and assigning it fit in one
// expression. The object name lets findChild find it.
template <typename T>
T* named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = named(new QLabel(text, parent), name);
  label->move(x, y);
  label->adjustSize();
  return label;
}

}  // namespace

SettingsDialog::SettingsDialog(ConversionSettings& settings, Prompts& prompts, QWidget* parent)
    : QDialog(parent), settings_(settings), prompts_(prompts) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("JW設定"));
  // CustomizeWindowHint turns off the default title bar hints, so what is listed here is what the
  // window gets: there is no maximize button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Must come before the children are made: they inherit the font, and makeLabel sizes a label
  // once, from the font it has at that moment.
  setFont(fixedGothicFont(13));
  setFixedSize(384, 274);
  move(191, 105);  // the form's place until the window-state file gives another

  // The group boxes come first so that the radio buttons lie on their frames.
  forwardGroup_ = named(new QGroupBox(this), "GroupBox1");
  forwardGroup_->setGeometry(24, 8, 353, 89);
  makeMarkersCheck_ =
      named(new QCheckBox(QStringLiteral("点マーカーにする（Ver.3.00～対応）"), forwardGroup_),
            "CheckBox1");
  makeMarkersCheck_->setGeometry(16, 16, 273, 17);
  shapeLabel_ = makeLabel(forwardGroup_, "Label1", QStringLiteral("点コード："), 32, 44);
  shapeCombo_ = named(new QComboBox(forwardGroup_), "ComboBox1");
  shapeCombo_->setGeometry(104, 40, 89, 21);
  // MarkerShape is the position in this list, ＊ being 0 and × being 6. Another order would change
  // what stored settings mean.
  shapeCombo_->addItems({QStringLiteral("＊"), QStringLiteral("○"), QStringLiteral("・"),
                         QStringLiteral("＋"), QStringLiteral("□"), QStringLiteral("△"),
                         QStringLiteral("×")});
  shapeCombo_->setAttribute(Qt::WA_InputMethodEnabled, false);
  shapeCombo_->setCurrentIndex(0);
  scaleLabel_ = makeLabel(forwardGroup_, "Label2", QStringLiteral("表示倍率："), 32, 68);
  scaleEdit_ = named(new QLineEdit(QStringLiteral("1.0"), forwardGroup_), "Edit1");
  scaleEdit_->setGeometry(104, 64, 89, 21);
  scaleEdit_->setMaxLength(10);
  scaleEdit_->setAttribute(Qt::WA_InputMethodEnabled, false);
  scaleUnitLabel_ = makeLabel(forwardGroup_, "Label3", QStringLiteral("倍"), 200, 68);

  reverseGroup_ = named(new QGroupBox(this), "GroupBox2");
  reverseGroup_->setGeometry(24, 112, 353, 65);
  reverseMarkersCheck_ = named(
      new QCheckBox(QStringLiteral("点マーカーを変換対象とする"), reverseGroup_), "CheckBox4");
  reverseMarkersCheck_->setGeometry(16, 16, 329, 17);
  reverseEndMarkersCheck_ = named(
      new QCheckBox(QStringLiteral("点マーカー端点(黒丸・矢印等)を変換対象とする"), reverseGroup_),
      "CheckBox5");
  reverseEndMarkersCheck_->setGeometry(16, 40, 329, 17);

  // Both radio buttons are children of the dialog, not of the group boxes they sit on. Qt makes
  // radio buttons with the same parent exclusive; inside separate boxes both could be checked.
  forwardRadio_ = named(new QRadioButton(QStringLiteral("仮点→実点"), this), "RadioButton1");
  forwardRadio_->setGeometry(4, 4, 101, 17);
  // The button covers y 4 to 20, and the group box below it starts at y 8. Without a filled
  // background the frame would show through the text.
  forwardRadio_->setAutoFillBackground(true);
  forwardRadio_->setChecked(true);
  reverseRadio_ = named(new QRadioButton(QStringLiteral("実点→仮点"), this), "RadioButton2");
  reverseRadio_->setGeometry(4, 108, 101, 17);
  reverseRadio_->setAutoFillBackground(true);

  sxfCheck_ =
      named(new QCheckBox(QStringLiteral("SXF対応寸法図形要素の点データも確認し対応する"), this),
            "CheckBox2");
  sxfCheck_->setGeometry(8, 184, 345, 17);
  blocksCheck_ =
      named(new QCheckBox(QStringLiteral("ブロック図形内も変換対象とする"), this), "CheckBox3");
  blocksCheck_->setGeometry(8, 208, 345, 17);

  buttonPanel_ = named(new QWidget(this), "Panel1");
  // The panel fills the bottom of the form, from y 233 to its height of 274; the last check box
  // ends above it, at 225.
  buttonPanel_->setGeometry(0, 274 - 41, 384, 41);
  okButton_ = named(new QPushButton(QStringLiteral("ＯＫ(&Y)"), buttonPanel_), "Button1");
  okButton_->setGeometry(184, 8, 75, 25);
  okButton_->setDefault(true);
  okButton_->setAutoDefault(true);
  cancelButton_ = named(new QPushButton(QStringLiteral("キャンセル(&N)"), buttonPanel_), "Button2");
  cancelButton_->setGeometry(272, 8, 105, 25);
  // Keeps Cancel from becoming the default button when it gets the focus, so that OK stays the
  // default.
  cancelButton_->setAutoDefault(false);

  // Not connected to accept(): storeSettings closes the dialog itself, and leaves it open when it
  // refuses the scale.
  connect(okButton_, &QPushButton::clicked, this, [this] { storeSettings(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { reject(); });
}

void SettingsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous event comes from the window system, as when the minimized dialog is restored.
  // Loading then would throw away the user's edits.
  if (!event->spontaneous()) loadSettings();
}

void SettingsDialog::loadSettings() {
  // Clamps the caller's own object, so a showing can change the settings even if it ends in
  // Cancel.
  ClampSettings(settings_);
  makeMarkersCheck_->setChecked(settings_.MakeMarkers != 0);
  sxfCheck_->setChecked(settings_.IncludeSxfDimensions != 0);
  blocksCheck_->setChecked(settings_.IncludeBlocks != 0);
  reverseMarkersCheck_->setChecked(settings_.ReverseMarkers != 0);
  reverseEndMarkersCheck_->setChecked(settings_.ReverseEndMarkers != 0);
  // The index has to be 0 to 6. With another the combo box has no selection, and OK would store
  // -1.
  shapeCombo_->setCurrentIndex(settings_.MarkerShape);
  scaleEdit_->setText(QString::fromStdString(FormatSettingsFloat(settings_.DisplayScale)));
  // Checking one button unchecks the other. Unchecking the checked one of an exclusive pair has no
  // effect in Qt, so the choice is made by checking.
  forwardRadio_->setChecked(true);
  if (settings_.Direction != 0) reverseRadio_->setChecked(true);
  okButton_->setFocus();
}

void SettingsDialog::storeSettings() {
  // Read and checked before the first assignment, so that a refused scale leaves all the settings
  // as they were.
  const double v = DoubleOrZero(scaleEdit_->text().toStdString());
  // Text that is not a number reads as 0, which is refused.
  if (!ValidDisplayScale(v)) {
    prompts_.beep();
    scaleEdit_->setFocus();
    return;
  }
  settings_.MakeMarkers = makeMarkersCheck_->isChecked() ? 1 : 0;
  settings_.IncludeSxfDimensions = sxfCheck_->isChecked() ? 1 : 0;
  settings_.IncludeBlocks = blocksCheck_->isChecked() ? 1 : 0;
  settings_.ReverseMarkers = reverseMarkersCheck_->isChecked() ? 1 : 0;
  settings_.ReverseEndMarkers = reverseEndMarkersCheck_->isChecked() ? 1 : 0;
  settings_.MarkerShape = shapeCombo_->currentIndex();
  settings_.DisplayScale = v;
  // 0 stands for 仮点→実点 and 1 for 実点→仮点; loadSettings takes any value but 0 as the second.
  settings_.Direction = reverseRadio_->isChecked() ? 1 : 0;
  accept();
}

}  // namespace sarumo
