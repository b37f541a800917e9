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

constexpr double kMinScaleInput = 1e-8;
constexpr double kMaxScaleInput = 1e8;

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = Named(new QLabel(text, parent), name);
  label->move(x, y);
  label->adjustSize();
  return label;
}

}  // namespace

TForm2::TForm2(ConversionSettings& settings, Prompts& prompts, QWidget* parent)
    : QDialog(parent), settings_(settings), prompts_(prompts) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("JW設定"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(FixedGothicFont(13));
  setFixedSize(384, 274);
  move(191, 105);  // the form's place until the window-state file gives another

  // The group boxes come first so that the radio buttons lie on their frames.
  GroupBox1 = Named(new QGroupBox(this), "GroupBox1");
  GroupBox1->setGeometry(24, 8, 353, 89);
  CheckBox1 = Named(new QCheckBox(QStringLiteral("点マーカーにする（Ver.3.00～対応）"), GroupBox1),
                    "CheckBox1");
  CheckBox1->setGeometry(16, 16, 273, 17);
  Label1 = MakeLabel(GroupBox1, "Label1", QStringLiteral("点コード："), 32, 44);
  ComboBox1 = Named(new QComboBox(GroupBox1), "ComboBox1");
  ComboBox1->setGeometry(104, 40, 89, 21);
  ComboBox1->addItems({QStringLiteral("＊"), QStringLiteral("○"), QStringLiteral("・"),
                       QStringLiteral("＋"), QStringLiteral("□"), QStringLiteral("△"),
                       QStringLiteral("×")});
  ComboBox1->setAttribute(Qt::WA_InputMethodEnabled, false);
  ComboBox1->setCurrentIndex(0);
  Label2 = MakeLabel(GroupBox1, "Label2", QStringLiteral("表示倍率："), 32, 68);
  Edit1 = Named(new QLineEdit(QStringLiteral("1.0"), GroupBox1), "Edit1");
  Edit1->setGeometry(104, 64, 89, 21);
  Edit1->setMaxLength(10);
  Edit1->setAttribute(Qt::WA_InputMethodEnabled, false);
  Label3 = MakeLabel(GroupBox1, "Label3", QStringLiteral("倍"), 200, 68);

  GroupBox2 = Named(new QGroupBox(this), "GroupBox2");
  GroupBox2->setGeometry(24, 112, 353, 65);
  CheckBox4 =
      Named(new QCheckBox(QStringLiteral("点マーカーを変換対象とする"), GroupBox2), "CheckBox4");
  CheckBox4->setGeometry(16, 16, 329, 17);
  CheckBox5 = Named(
      new QCheckBox(QStringLiteral("点マーカー端点(黒丸・矢印等)を変換対象とする"), GroupBox2),
      "CheckBox5");
  CheckBox5->setGeometry(16, 40, 329, 17);

  RadioButton1 = Named(new QRadioButton(QStringLiteral("仮点→実点"), this), "RadioButton1");
  RadioButton1->setGeometry(4, 4, 101, 17);
  RadioButton1->setAutoFillBackground(true);
  RadioButton1->setChecked(true);
  RadioButton2 = Named(new QRadioButton(QStringLiteral("実点→仮点"), this), "RadioButton2");
  RadioButton2->setGeometry(4, 108, 101, 17);
  RadioButton2->setAutoFillBackground(true);

  CheckBox2 =
      Named(new QCheckBox(QStringLiteral("SXF対応寸法図形要素の点データも確認し対応する"), this),
            "CheckBox2");
  CheckBox2->setGeometry(8, 184, 345, 17);
  CheckBox3 =
      Named(new QCheckBox(QStringLiteral("ブロック図形内も変換対象とする"), this), "CheckBox3");
  CheckBox3->setGeometry(8, 208, 345, 17);

  Panel1 = Named(new QWidget(this), "Panel1");
  Panel1->setGeometry(0, 274 - 41, 384, 41);
  Button1 = Named(new QPushButton(QStringLiteral("ＯＫ(&Y)"), Panel1), "Button1");
  Button1->setGeometry(184, 8, 75, 25);
  Button1->setDefault(true);
  Button1->setAutoDefault(true);
  Button2 = Named(new QPushButton(QStringLiteral("キャンセル(&N)"), Panel1), "Button2");
  Button2->setGeometry(272, 8, 105, 25);
  Button2->setAutoDefault(false);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TForm2::FormShow() {
  ClampSettings(settings_);
  CheckBox1->setChecked(settings_.MakeMarkers != 0);
  CheckBox2->setChecked(settings_.IncludeSxfDimensions != 0);
  CheckBox3->setChecked(settings_.IncludeBlocks != 0);
  CheckBox4->setChecked(settings_.ReverseMarkers != 0);
  CheckBox5->setChecked(settings_.ReverseEndMarkers != 0);
  ComboBox1->setCurrentIndex(settings_.MarkerShape);
  Edit1->setText(QString::fromStdString(FormatSettingsFloat(settings_.DisplayScale)));
  RadioButton1->setChecked(true);
  if (settings_.Direction != 0) RadioButton2->setChecked(true);
  Button1->setFocus();
}

void TForm2::Button1Click() {
  const double v = DoubleOrZero(Edit1->text().toStdString());
  // Written so that a value that is not a number is refused as well.
  if (!(v >= kMinScaleInput && v <= kMaxScaleInput)) {
    prompts_.Beep();
    Edit1->setFocus();
    return;
  }
  settings_.MakeMarkers = CheckBox1->isChecked() ? 1 : 0;
  settings_.IncludeSxfDimensions = CheckBox2->isChecked() ? 1 : 0;
  settings_.IncludeBlocks = CheckBox3->isChecked() ? 1 : 0;
  settings_.ReverseMarkers = CheckBox4->isChecked() ? 1 : 0;
  settings_.ReverseEndMarkers = CheckBox5->isChecked() ? 1 : 0;
  settings_.MarkerShape = ComboBox1->currentIndex();
  settings_.DisplayScale = v;
  settings_.Direction = RadioButton2->isChecked() ? 1 : 0;
  accept();
}

void TForm2::Button2Click() {
  reject();
}

}  // namespace sarumo
