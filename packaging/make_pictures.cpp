// Draws the programs' icons (PNG, every hicolor size) into the folder given
// as the only argument (the language flags are drawn beside the language
// files). The suite ships no artwork of its own making elsewhere; these
// shapes are all there is.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

// Icons are drawn on a 256-unit square and scaled to each size.
constexpr double kUnits = 256.0;
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

void Tile(QPainter& p, QColor top, QColor bottom) {
  QLinearGradient gradient(0, 16, 0, 240);
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  p.setPen(Qt::NoPen);
  p.setBrush(gradient);
  p.drawRoundedRect(QRectF(16, 16, 224, 224), 44, 44);
}

// The configurator: a frame table on a blue tile above a CAN bus line with
// three stations.
void Draw_Marlith(QPainter& p) {
  Tile(p, QColor(0x2f, 0x80, 0xd1), QColor(0x17, 0x4e, 0x92));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(52, 44, 152, 132), 12, 12);
  p.setBrush(QColor(0xc9, 0xdd, 0xf4));
  p.drawRoundedRect(QRectF(52, 44, 152, 30), 12, 12);
  p.drawRect(QRectF(52, 60, 152, 14));
  p.setPen(QPen(QColor(0x90, 0xa4, 0xbb), 6));
  for (int row = 0; row < 3; ++row) p.drawLine(QPointF(66, 98 + row * 26), QPointF(190, 98 + row * 26));
  p.drawLine(QPointF(102, 80), QPointF(102, 166));

  const QColor bus(0xff, 0xa7, 0x26);
  p.setPen(QPen(bus, 12, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(46, 210), QPointF(210, 210));
  p.setPen(QPen(bus, 8, Qt::SolidLine, Qt::RoundCap));
  for (const double x : {76.0, 128.0, 180.0}) p.drawLine(QPointF(x, 210), QPointF(x, 188));
  p.setPen(Qt::NoPen);
  p.setBrush(bus);
  for (const double x : {76.0, 128.0, 180.0}) p.drawEllipse(QPointF(x, 186), 9, 9);
}

// The updater: an arrow going down into a chip on a green tile.
void Draw_Busflash(QPainter& p) {
  Tile(p, QColor(0x35, 0xb0, 0x6c), QColor(0x1a, 0x6e, 0x3e));
  p.setBrush(QColor(0x26, 0x32, 0x38));
  p.drawRoundedRect(QRectF(70, 112, 116, 100), 10, 10);
  p.setBrush(QColor(0xe0, 0xe0, 0xe0));
  for (int pin = 0; pin < 4; ++pin) {
    const double y = 122 + pin * 22;
    p.drawRect(QRectF(52, y, 18, 10));
    p.drawRect(QRectF(186, y, 18, 10));
  }
  p.setBrush(QColor(0xff, 0xd5, 0x4f));
  p.drawEllipse(QPointF(90, 132), 7, 7);

  QPainterPath arrow;
  arrow.moveTo(112, 30);
  arrow.lineTo(144, 30);
  arrow.lineTo(144, 74);
  arrow.lineTo(170, 74);
  arrow.lineTo(128, 116);
  arrow.lineTo(86, 74);
  arrow.lineTo(112, 74);
  arrow.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(arrow);
}

bool Save_Icon(const QDir& out, const char* name, const std::function<void(QPainter&)>& draw) {
  for (const int size : kIconSizes) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kUnits, size / kUnits);
    draw(painter);
    painter.end();
    const QString folder = QStringLiteral("%1x%1").arg(size);
    if (!out.mkpath(folder)) return false;
    const QString file = out.filePath(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    if (!image.save(file, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-pictures OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  const bool written = Save_Icon(out, "marlith", Draw_Marlith) && Save_Icon(out, "busflash", Draw_Busflash);
  return written ? 0 : 1;
}
