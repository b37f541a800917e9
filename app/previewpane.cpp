/*
 * Shows one drawing on a canvas that zooms and pans, in its state before or after conversion, and
 * saves the visible part as an image. A request for a file or for new settings raises a generation
 * number and goes to a detached thread, which reads the drawing, makes both display models and
 * posts them back to the GUI thread. One build runs at a time; a newer request stops it and waits
 * in a single slot until it has reported back. A result is shown if its generation is still the
 * current one. The pane and its build share a small locked block, so that either may end first.
 */
#include "app/previewpane.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/foldertree.h"
#include "app/prompts.h"
#include "convert/result_texts.h"
#include "preview/style.h"
#include "preview/svg_writer.h"
#include "util/file_io.h"

namespace sarumo {

namespace {

// Takes the colour as 0xRRGGBB: 0xFF8000 gives red 255, green 128, blue 0.
QColor ToQColor(Rgb rgb) {
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

}  // namespace

// Draws a display model fitted to the widget; the wheel zooms about the
// cursor and a drag pans.
class PreviewCanvas : public QWidget {
 public:
  explicit PreviewCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PreviewCanvas"));
    setMinimumSize(120, 90);
    // Without tracking, Qt sends move events while a button is held, which is enough for a drag.
    setMouseTracking(false);
  }

  // With `fit` false the centre and scale are kept, so that two states of one drawing can be
  // compared at the same spot. A view computed without a model covers just a unit square, so the
  // first model is fitted in any case.
  void setModel(std::shared_ptr<const DisplayModel> model, bool fit) {
    model_ = std::move(model);
    message_.clear();
    if (fit || !fitted_) fitView();
    update();
  }
  // Dropping the model also makes saveImage() refuse, as there is no drawing to save.
  void setMessage(const QString& message) {
    model_.reset();
    message_ = message;
    update();
  }
  const DisplayModel* model() const { return model_.get(); }

  // The part of the drawing the widget shows.
  Bounds visible() const {
    // Widget y grows downward and drawing y upward, so the bottom left corner gives the smallest X
    // and Y and the top right corner the largest.
    Bounds b;
    b.Add(toDrawing(QPointF(0, height())));
    b.Add(toDrawing(QPointF(width(), 0)));
    return b;
  }

  // Paints the widget and the saved PNG alike. centre_ and scale_ were worked out for the widget's
  // size, so another `size` would show a larger or smaller part of the drawing at the same scale.
  void render(QPainter& p, QSize size) const {
    p.fillRect(QRect(QPoint(0, 0), size), ToQColor(BackgroundColor(kPaper)));
    if (!model_) {
      p.setPen(Qt::white);
      p.drawText(QRect(QPoint(0, 0), size).adjusted(8, 8, -8, -8),
                 Qt::AlignCenter | Qt::TextWordWrap, message_);
      return;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const DisplayModel& m = *model_;
    const double w = size.width();
    const double h = size.height();
    // Drawing to pixels, with y turned over. In a 400 x 300 area with centre (10, 10) and scale 2,
    // the point (20, 15) lands at (220, 140). The painter itself is not scaled, so pens keep their
    // width in pixels at every zoom.
    auto map = [&](Vec2 v) {
      return QPointF(w / 2 + (v.X - centre_.X) * scale_, h / 2 - (v.Y - centre_.Y) * scale_);
    };
    p.setPen(Qt::NoPen);
    for (const DisplaySolid& s : m.Solids) {
      // A negative Rgb means that the solid has no colour of its own and takes that of its pen.
      const Rgb fill = s.Rgb >= 0 ? static_cast<Rgb>(s.Rgb) : PenColor(s.Pen, kPaper);
      p.setBrush(ToQColor(fill));
      const QPointF corners[4] = {map(s.Corners[0]), map(s.Corners[1]), map(s.Corners[2]),
                                  map(s.Corners[3])};
      p.drawPolygon(corners, 4);
    }
    p.setBrush(Qt::NoBrush);
    for (const DisplayLine& l : m.Lines) {
      p.setPen(QPen(ToQColor(PenColor(l.Pen, kPaper)), 1.0));
      p.drawLine(map(l.From), map(l.To));
    }
    for (const DisplayArc& a : m.Arcs) {
      p.setPen(QPen(ToQColor(PenColor(a.Pen, kPaper)), 1.0));
      QPolygonF line;
      for (const Vec2& v : ArcPolyline(a)) line << map(v);
      p.drawPolyline(line);
    }
    for (const DisplayText& t : m.Texts) {
      const double px = t.Height * scale_;
      // Text under 3 pixels high is left out, as is text over 4000: a height of 5 at scale 0.5
      // gives 2.5 and is skipped. Writing the test as !(px >= 3.0) also drops a height that is not
      // a number.
      if (t.Text.empty() || !(px >= 3.0) || px > 4000) continue;
      const QString text = QString::fromUtf8(t.Text.data(), static_cast<qsizetype>(t.Text.size()));
      QFont font = p.font();
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
      p.save();
      p.setFont(font);
      p.setPen(ToQColor(PenColor(t.Pen, kPaper)));
      p.translate(map(t.At));
      // QPainter turns clockwise for positive degrees because its y points down, so the angle
      // changes sign.
      p.rotate(-t.Angle);
      const double advance = QFontMetricsF(font).horizontalAdvance(text);
      // Stretches the text along its baseline to the length the drawing gives it, whatever font is
      // in use: length 50 at scale 2 with an advance of 80 gives a factor of 1.25. It has to
      // follow the rotation, or slanted text would be skewed.
      if (t.Length > 0 && advance > 0) p.scale(t.Length * scale_ / advance, 1.0);
      p.drawText(QPointF(0, 0), text);
      p.restore();
    }
    for (const DisplayPoint& pt : m.Points) {
      const QColor color = ToQColor(PointColor(pt.Sort));
      const QPointF at = map(pt.At);
      // Points have sizes in screen pixels that do not follow the zoom: a ring for a temporary
      // point, a filled disc for a real one, and a marker glyph for the rest.
      if (pt.Sort == PointSort::kTemporary) {
        p.setPen(QPen(color, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, kPointRadiusPx, kPointRadiusPx);
        continue;
      }
      if (pt.Sort == PointSort::kReal) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(at, kPointRadiusPx, kPointRadiusPx);
        continue;
      }
      const double half = kMarkerHalfSizePx * MarkerDrawScale(pt.Scale);
      const MarkerGlyph glyph = MarkerGlyphOf(pt.Shape);
      p.save();
      p.translate(at);
      p.rotate(-pt.Angle);
      p.setPen(QPen(color, 1.5));
      p.setBrush(Qt::NoBrush);
      for (const std::vector<Vec2>& stroke : glyph.Polylines) {
        QPolygonF line;
        // Glyph coordinates are in units of `half` with y upward; with half = 6, (1, 1) is drawn
        // at (6, -6).
        for (const Vec2& v : stroke) line << QPointF(v.X * half, -v.Y * half);
        p.drawPolyline(line);
      }
      if (glyph.CircleRadius > 0) {
        if (glyph.FillCircle) p.setBrush(color);
        p.drawEllipse(QPointF(0, 0), glyph.CircleRadius * half, glyph.CircleRadius * half);
      }
      p.restore();
    }
  }

  static constexpr Background kPaper = Background::kBlack;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    render(p, size());
  }
  void resizeEvent(QResizeEvent*) override {
    // The drawing follows the widget's size until the user zooms or pans; from then on the chosen
    // centre and scale stay.
    if (!moved_) fitView();
  }
  void wheelEvent(QWheelEvent* event) override {
    if (!model_) return;
    const QPointF cursor = event->position();
    const Vec2 before = toDrawing(cursor);
    // One wheel notch is 120 units, so two notches give 1.2 * 1.2 = 1.44 and one notch back gives
    // about 0.83.
    const double factor = std::pow(1.2, event->angleDelta().y() / 120.0);
    // The lower limit keeps the scale above zero, since toDrawing() divides by it.
    scale_ = std::clamp(scale_ * factor, 1e-12, 1e12);
    const Vec2 after = toDrawing(cursor);
    // Moves the centre so that the point under the cursor stays there. With the centre at 0 and
    // the cursor 100 pixels to its right, going from scale 1 to 1.2 changes that point from 100 to
    // 83.3; adding 16.7 to the centre brings it back to 100.
    centre_.X += before.X - after.X;
    centre_.Y += before.Y - after.Y;
    moved_ = true;
    update();
    event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) dragFrom_ = event->position();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton) || !model_) return;
    const QPointF d = event->position() - dragFrom_;
    dragFrom_ = event->position();
    // The drawing follows the hand: dragging 20 pixels to the right at scale 2 moves the centre 10
    // units to the left. Y has the opposite sign because the axes point opposite ways.
    centre_.X -= d.x() / scale_;
    centre_.Y += d.y() / scale_;
    moved_ = true;
    update();
  }
  void mouseDoubleClickEvent(QMouseEvent*) override {
    // Also clears moved_, so that resizing fits the drawing again.
    fitView();
    update();
  }

 private:
  void fitView() {
    moved_ = false;
    fitted_ = model_ != nullptr;
    const Bounds view = model_ ? DefaultView(*model_) : Bounds{-0.5, -0.5, 0.5, 0.5};
    centre_ = {(view.MinX + view.MaxX) / 2, (view.MinY + view.MaxY) / 2};
    // A margin all round, so that the markers at the edge of the drawing,
    // drawn at their own size on the screen, are seen whole.
    constexpr int kMargin = 12;
    const double w = std::max(1, width() - 2 * kMargin);
    const double h = std::max(1, height() - 2 * kMargin);
    // The smaller ratio is used so that the whole view fits: 400 x 300 usable pixels for a 200 x
    // 100 view give 2 and 3, hence scale 2. A view without width or height, such as a single
    // straight line, must not lead to a division by zero.
    const double sx = view.Width() > 0 ? w / view.Width() : 1.0;
    const double sy = view.Height() > 0 ? h / view.Height() : 1.0;
    scale_ = std::max(1e-12, std::min(sx, sy));
  }
  // The inverse of the mapping in render(), for the widget's own size; a change to one needs the
  // same change in the other.
  Vec2 toDrawing(QPointF at) const {
    return {centre_.X + (at.x() - width() / 2.0) / scale_,
            centre_.Y - (at.y() - height() / 2.0) / scale_};
  }

  std::shared_ptr<const DisplayModel> model_;
  QString message_;
  // The drawing point at the middle of the widget.
  Vec2 centre_;
  // Pixels per drawing unit; kept above zero.
  double scale_ = 1.0;
  // The user has zoomed or panned since the last fit.
  bool moved_ = false;
  // The last fit was made for a model, not for the empty canvas.
  bool fitted_ = false;
  QPointF dragFrom_;
};

// What a build gives: the drawing with both of its states, or the reason.
struct PreviewPane::Loaded {
  // The pane's generation_ when the build was asked for; finished() compares the two.
  unsigned generation = 0;
  std::shared_ptr<const PreviewDrawing> drawing;
  std::shared_ptr<const DisplayModel> before, after;
  QString failure;
};

// `pane` is cleared, under `mutex`, when the pane goes: a build posts its
// result to the pane under the same lock, or drops it.
struct PreviewPane::Build {
  // Atomic because the build reads it without taking the mutex.
  std::atomic<bool> stop{false};
  std::mutex mutex;
  PreviewPane* pane = nullptr;
};

namespace {

QString CannotRead(const QString& why) {
  return QStringLiteral("図面を読み込めません：") + why;
}

// Reads the drawing unless it is given, and draws it before and after the
// conversion with `settings`. Gives up early, with an empty result, once
// `stop` is set.
std::shared_ptr<PreviewPane::Loaded> BuildPreview(const std::filesystem::path& path,
                                                  std::shared_ptr<const PreviewDrawing> drawing,
                                                  std::shared_ptr<const DisplayModel> before,
                                                  const ConversionSettings& settings,
                                                  const std::atomic<bool>& stop) {
  auto result = std::make_shared<PreviewPane::Loaded>();
  try {
    // After a change of settings the drawing is given, so the file is not read again and the model
    // before conversion can be reused.
    if (!drawing) {
      auto read = std::make_shared<PreviewDrawing>();
      std::string why;
      PreviewLoadFailure failure;
      if (!LoadPreviewDrawing(path, *read, why, &failure)) {
        result->failure =
            CannotRead(QString::fromStdString(FailureDetail(failure.Kind, failure.Facts)));
        return result;
      }
      drawing = std::move(read);
      // A model made from another reading must not be paired with this drawing.
      before.reset();
    }
    if (stop) return result;
    if (!before) before = std::make_shared<DisplayModel>(drawing->Before(&stop));
    if (stop) return result;
    // A stop may come while this runs. What it returns then is not shown, because each stop goes
    // with a raised generation_ or a cleared pane.
    result->after = std::make_shared<DisplayModel>(drawing->After(settings, &stop));
    result->before = std::move(before);
    // Set last, once both models exist: show() takes a result with a drawing to be complete.
    result->drawing = std::move(drawing);
  } catch (const std::bad_alloc&) {
    // Starts from an empty result, so that nothing half built goes along with the message.
    result = std::make_shared<PreviewPane::Loaded>();
    result->failure = CannotRead(QStringLiteral("メモリが足りません"));
  }
  return result;
}

}  // namespace

PreviewPane::PreviewPane(const ConversionSettings& settings, Prompts& prompts, QWidget* parent)
    : QWidget(parent), settings_(settings), prompts_(prompts) {
  setObjectName(QStringLiteral("PreviewPane"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 2, 0, 0);
  layout->setSpacing(2);
  auto* bar = new QHBoxLayout;
  afterCheck_ = new QCheckBox(QStringLiteral("変換後"), this);
  afterCheck_->setObjectName(QStringLiteral("PreviewAfter"));
  countsLabel_ = new QLabel(this);
  countsLabel_->setObjectName(QStringLiteral("PreviewCounts"));
  // The counts give way when the pane is narrow, not the button beside them.
  countsLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  saveButton_ = new QPushButton(QStringLiteral("画像として保存"), this);
  saveButton_->setObjectName(QStringLiteral("PreviewSave"));
  saveButton_->setEnabled(false);
  bar->setContentsMargins(2, 0, 2, 0);
  bar->addWidget(afterCheck_);
  bar->addWidget(countsLabel_, 1);
  bar->addWidget(saveButton_);
  layout->addLayout(bar);
  noticeLabel_ = new QLabel(this);
  noticeLabel_->setObjectName(QStringLiteral("PreviewNotice"));
  noticeLabel_->setWordWrap(true);
  noticeLabel_->hide();
  layout->addWidget(noticeLabel_);
  canvas_ = new PreviewCanvas(this);
  layout->addWidget(canvas_, 1);
  canvas_->setMessage(QString());
  connect(afterCheck_, &QCheckBox::toggled, this, [this](bool on) { setAfter(on); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { saveAs(); });
}

// A running build is not waited for; its thread holds its own share of the Build. Taking the lock
// means that the thread has either posted its result already, and Qt discards that event, or will
// find the pane cleared.
PreviewPane::~PreviewPane() {
  if (!running_) return;
  running_->stop = true;
  const std::lock_guard lock(running_->mutex);
  running_->pane = nullptr;
}

void PreviewPane::showFile(const std::filesystem::path& path) {
  // Raised before anything else is asked for, so that a result already on its way for the previous
  // file counts as stale.
  ++generation_;
  path_ = path;
  stopBuild();
  pending_.reset();
  drawing_.reset();
  before_.reset();
  after_.reset();
  failure_.clear();
  countsLabel_->clear();
  noticeLabel_->clear();
  noticeLabel_->hide();
  saveButton_->setEnabled(false);
  // An empty path just clears the pane; no build is started.
  if (path.empty()) {
    canvas_->setMessage(QString());
    return;
  }
  canvas_->setMessage(QStringLiteral("読み込み中..."));
  request({generation_, path, nullptr, nullptr});
}

void PreviewPane::showMessage(const QString& text) {
  // Cancels a load and clears the pane first; showFile() sets an empty message itself, so the text
  // has to come after it.
  showFile({});
  canvas_->setMessage(text);
}

void PreviewPane::settingsChanged() {
  if (path_.empty()) return;
  // With no drawing and no load under way, reading has failed, and the message stays as it is.
  if (!drawing_) {
    // A drawing still being read is drawn with the settings it started with.
    if (loading()) showFile(std::filesystem::path(path_));
    return;
  }
  ++generation_;
  // Hands over the drawing and its first model, so that just the conversion is redone. The old
  // picture stays until the new one arrives.
  request({generation_, path_, drawing_, before_});
}

void PreviewPane::request(Request r) {
  // The slot holds the newest request alone. If B and then C are chosen while A is being read, C
  // replaces B and B is never read.
  if (running_) {
    stopBuild();
    pending_ = std::move(r);
    return;
  }
  start(std::move(r));
}

// Only asks the build to stop. running_ stays set until finished() gets its result, so requests
// made meanwhile still have to wait.
void PreviewPane::stopBuild() {
  if (running_) running_->stop = true;
}

// Expects no build to be running. The thread gets copies of the request, the settings and the
// hook, so later changes in the pane do not reach it.
void PreviewPane::start(Request r) {
  auto build = std::make_shared<Build>();
  build->pane = this;
  running_ = build;
  try {
    std::thread([build, r = std::move(r), settings = settings_, hook = buildStartHook_] {
      if (hook) hook();
      std::shared_ptr<Loaded> result;
      try {
        result = BuildPreview(r.path, r.drawing, r.before, settings, build->stop);
      } catch (...) {
        result = std::make_shared<Loaded>();
        result->failure = CannotRead(QStringLiteral("描画できません"));
      }
      result->generation = r.generation;
      // Held until the result is posted, so that the pane cannot be destroyed between the check
      // and the call.
      const std::lock_guard lock(build->mutex);
      PreviewPane* pane = build->pane;
      if (pane == nullptr) return;
      // Delivered only while the pane lives (Qt drops events posted to an
      // object that is gone), on the GUI thread.
      QMetaObject::invokeMethod(
          pane, [pane, build, result] { pane->finished(build, result); }, Qt::QueuedConnection);
    }).detach();
  } catch (const std::system_error&) {
    // No finished() will come for this build; if running_ stayed set, loading() would remain true
    // and later requests would wait for ever.
    running_.reset();
    Loaded failed;
    failed.generation = generation_;
    failed.failure = CannotRead(QStringLiteral("スレッドを開始できません"));
    show(failed);
  }
}

void PreviewPane::finished(const std::shared_ptr<Build>& build,
                           const std::shared_ptr<Loaded>& result) {
  if (build != running_) return;
  running_.reset();
  // A waiting request is newer than this result, so the result is dropped without being shown.
  if (pending_) {
    Request next = std::move(*pending_);
    pending_.reset();
    start(std::move(next));
    return;
  }
  // The numbers differ when the pane was cleared during the build and nothing was waiting.
  if (result->generation == generation_) show(*result);
}

bool PreviewPane::loading() const {
  return running_ != nullptr || pending_.has_value();
}

// Handles events while it waits, because the result arrives as a queued event on this same thread
// and a plain block would never see it. If a handler asks for another file meanwhile, the wait
// covers that one too.
void PreviewPane::waitForLoad() {
  while (loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The hook runs on the build's thread before any reading; builds already started keep the one they
// copied.
void PreviewPane::setBuildStartHook(std::function<void()> hook) {
  buildStartHook_ = std::move(hook);
}

void PreviewPane::show(const Loaded& result) {
  drawing_ = result.drawing;
  before_ = result.before;
  after_ = result.after;
  failure_ = result.failure;
  if (!drawing_) {
    countsLabel_->clear();
    noticeLabel_->clear();
    noticeLabel_->hide();
    saveButton_->setEnabled(false);
    canvas_->setMessage(failure_);
    return;
  }
  countsLabel_->setText(QString::fromStdString(PointCountsText(before_->Counts) + " → " +
                                               PointCountsText(after_->Counts)));
  showModel(true);
  saveButton_->setEnabled(true);
}

// Needs both models, so it is called only when there is a drawing.
void PreviewPane::showModel(bool fit) {
  const std::shared_ptr<const DisplayModel>& model = after() ? after_ : before_;
  if (model->Truncated) {
    noticeLabel_->setText(
        QStringLiteral("図の一部を表示していません: ブロックの入れ子が深すぎるか、多すぎます。"));
    noticeLabel_->show();
  } else {
    noticeLabel_->clear();
    noticeLabel_->hide();
  }
  canvas_->setModel(model, fit);
}

void PreviewPane::setAfter(bool on) {
  if (afterCheck_->isChecked() != on) {
    afterCheck_->setChecked(on);  // comes back here through toggled
    return;
  }
  // The view is not fitted again, so the same part is seen before and after.
  if (drawing_) showModel(false);
}

bool PreviewPane::after() const {
  return afterCheck_->isChecked();
}

QString PreviewPane::countsText() const {
  return countsLabel_->text();
}

QString PreviewPane::failureText() const {
  return failure_;
}

QString PreviewPane::noticeText() const {
  return noticeLabel_->text();
}

// Saves the part the canvas shows, in the state it shows. The suffix decides the format: "a.SVG"
// is written as SVG, and every other name gets PNG data.
bool PreviewPane::saveImage(const QString& path) const {
  const DisplayModel* model = canvas_->model();
  if (model == nullptr) return false;
  std::string bytes;
  if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
    SvgOptions options;
    options.Paper = PreviewCanvas::kPaper;
    options.View = canvas_->visible();
    options.SizePx = std::max(canvas_->width(), canvas_->height());
    bytes = RenderSvg(*model, options);
  } else {
    QImage image(canvas_->size(), QImage::Format_RGB32);
    {
      QPainter p(&image);
      canvas_->render(p, image.size());
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory first, so a failure here leaves the target file untouched.
    if (!image.save(&buffer, "PNG")) return false;
    bytes.assign(png.constData(), static_cast<std::size_t>(png.size()));
  }
  return FileWriter::Default().WriteWhole(fsPath(path), bytes);
}

void PreviewPane::saveAs() {
  FileDialogRequest request;
  request.title = QStringLiteral("画像として保存");
  request.folder = QFileInfo(pathText(PathText(path_.parent_path()))).absoluteFilePath();
  // For "plan.jww" the proposed name is "plan.png", or "plan_変換後.png" while the converted state is
  // shown.
  request.fileName = pathText(PathText(path_.stem())) +
                     (after() ? QStringLiteral("_変換後.png") : QStringLiteral(".png"));
  request.filter = QStringLiteral("PNG 画像(*.png);;SVG 画像(*.svg)");
  request.defaultSuffix = QStringLiteral("png");
  const std::optional<QString> chosen = prompts_.chooseSaveFile(request);
  if (!chosen) return;
  if (!saveImage(*chosen)) {
    prompts_.message(BoxKind::Error, QStringLiteral("画像を保存できませんでした。"));
  }
}

}  // namespace sarumo
