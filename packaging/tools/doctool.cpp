// Build-time helper of the installation: renders the program icon into PNG files of the
// hicolor sizes and lays out the user manual (Markdown) as Help.pdf with the same PDF
// writer as the adjustment reports.
//   kestrel-doctool icon IN.svg SIZE OUT.png
//   kestrel-doctool manual IN.md OUT.pdf
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextDocument>
#include <cstdio>

#include "adjust/AdjustReport.h"

static int fail(const QString& text)
{
    std::fprintf(stderr, "kestrel-doctool: %s\n", qPrintable(text));
    return 1;
}

static int renderIcon(const QString& svg, int size, const QString& out)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return fail(QStringLiteral("cannot read %1").arg(svg));
    if (size < 1 || size > 4096)
        return fail(QStringLiteral("bad size %1").arg(size));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p);
    }
    if (!image.save(out, "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(out));
    return 0;
}

static int renderManual(const QString& markdown, const QString& out)
{
    QFile in(markdown);
    if (!in.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(markdown));
    const QString text = QString::fromUtf8(in.readAll());
    QTextDocument doc;
    // Simplified Chinese glyph forms where the CJK fonts are installed, else the default.
    QFont font = doc.defaultFont();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setMarkdown(text);
    // The first heading names the document.
    const QString title = text.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('#')).trimmed();
    const QString why = kestrel::writeDocumentPdf(doc, out, title, false);
    return why.isEmpty() ? 0 : fail(why);
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("icon"))
        return renderIcon(args[1], args[2].toInt(), args[3]);
    if (args.size() == 3 && args[0] == QLatin1String("manual"))
        return renderManual(args[1], args[2]);
    return fail(QStringLiteral("usage: kestrel-doctool icon IN.svg SIZE OUT.png | manual IN.md OUT.pdf"));
}
