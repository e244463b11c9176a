#include "Platform/ui/DisplayPainter.h"

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Path.h"

namespace vorn {

namespace {
constexpr double kTitleBar = 22;
}

void DisplayPainter::paintForeignWindow(GraphicsContext& ctx, const ServerWindow& w) {
    CGRect local(0, 0, w.frame.width(), w.frame.height());
    ctx.saveGState();
    ctx.setAlpha(w.alpha);
    Path body;
    body.addRoundedRect(local, 6, 6);
    ctx.setFillColor(Color::rgb(0.93, 0.93, 0.94));
    ctx.fill(body);
    ctx.clip(body);
    ctx.setFillColor(Color::rgb(0.80, 0.80, 0.82));
    ctx.fill(CGRect(0, 0, local.width(), kTitleBar));
    ctx.setStrokeColor(Color::rgb(0.35, 0.35, 0.38));
    ctx.setLineWidth(1);
    ctx.stroke(local.insetBy(0.5, 0.5).isNull() ? local : local.insetBy(0.5, 0.5));
    TextAttributes title;
    title.font = Font::system(12, Font::Weight::semibold);
    title.color = Color::rgb(0.1, 0.1, 0.1);
    ctx.draw(AttributedString(w.title, title), CGPoint{8, 4});
    TextAttributes app;
    app.font = Font::system(11);
    app.color = Color::rgb(0.3, 0.3, 0.32);
    ctx.draw(AttributedString(w.ownerName, app), CGPoint{8, kTitleBar + 6});
    ctx.restoreGState();
}

void DisplayPainter::paint(GraphicsContext& ctx, const CGRect& deskFrame, const std::vector<ServerWindow>& frontToBack,
                           const WindowServerLink::OwnPainter& paintOwn) {
    ctx.setFillColor(Color::rgb(0.16, 0.20, 0.27));
    ctx.fill(CGRect(0, 0, deskFrame.width(), deskFrame.height()));
    for (auto it = frontToBack.rbegin(); it != frontToBack.rend(); ++it) {
        const ServerWindow& w = *it;
        if (!w.onScreen || !w.frame.intersects(deskFrame)) continue;
        ctx.saveGState();
        ctx.translateBy(w.frame.minX() - deskFrame.minX(), w.frame.minY() - deskFrame.minY());
        ctx.clipToRect(CGRect(0, 0, w.frame.width(), w.frame.height()));
        if (w.own) {
            if (paintOwn) paintOwn(w.number, ctx);
        } else {
            paintForeignWindow(ctx, w);
        }
        ctx.restoreGState();
    }
}

}  // namespace vorn
