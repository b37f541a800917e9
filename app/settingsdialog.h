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
class SettingsDialog : public QDialog {
 public:
  SettingsDialog(ConversionSettings& settings, Prompts& prompts, QWidget* parent = nullptr);

  // Loads the controls from the settings (clamped first) and focuses OK.
  void loadSettings();
  // OK (also Enter): checks the scale and stores every control; an out-of-range or
  // unreadable scale only beeps and focuses the scale field.
  void storeSettings();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ConversionSettings& settings_;
  Prompts& prompts_;

  QRadioButton* forwardRadio_;
  QGroupBox* forwardGroup_;
  QCheckBox* makeMarkersCheck_;
  QLabel* shapeLabel_;
  QComboBox* shapeCombo_;
  QLabel* scaleLabel_;
  QLineEdit* scaleEdit_;
  QLabel* scaleUnitLabel_;
  QRadioButton* reverseRadio_;
  QGroupBox* reverseGroup_;
  QCheckBox* reverseMarkersCheck_;
  QCheckBox* reverseEndMarkersCheck_;
  QCheckBox* sxfCheck_;
  QCheckBox* blocksCheck_;
  QWidget* buttonPanel_;
  QPushButton* okButton_;
  QPushButton* cancelButton_;
};

}  // namespace sarumo
