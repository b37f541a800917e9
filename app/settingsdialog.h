// The settings dialog "JW設定": shows and edits the conversion settings.
#pragma once

#include <QDialog>

#include "convert/settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace sarumo {

class Prompts;

// Created once at start and shown modally whenever the user asks; every
// showing starts from `settings`, and only OK writes back.
class TForm2 : public QDialog {
 public:
  TForm2(ConversionSettings& settings, Prompts& prompts, QWidget* parent = nullptr);

  // Loads the controls from the settings (clamped first) and focuses OK.
  void FormShow();
  // OK: checks the scale and stores every control; an out-of-range or
  // unreadable scale only beeps and focuses the scale field.
  void Button1Click();
  // Cancel: closes without storing.
  void Button2Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ConversionSettings& settings_;
  Prompts& prompts_;

  QRadioButton* RadioButton1;
  QGroupBox* GroupBox1;
  QCheckBox* CheckBox1;
  QLabel* Label1;
  QComboBox* ComboBox1;
  QLabel* Label2;
  QLineEdit* Edit1;
  QLabel* Label3;
  QRadioButton* RadioButton2;
  QGroupBox* GroupBox2;
  QCheckBox* CheckBox4;
  QCheckBox* CheckBox5;
  QCheckBox* CheckBox2;
  QCheckBox* CheckBox3;
  QWidget* Panel1;
  QPushButton* Button1;
  QPushButton* Button2;
};

}  // namespace sarumo
