#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QWidget;
class RepoDataRowChrome;
class RepoRootChrome;
class RepoRoundedChrome;

// The app's own dark, translucent look, shared by the main view, the repository cards and the
// runner panel. Each chrome wraps a content widget in a small widget that paints behind it:
//
//   repoRootChrome     the window/popup background: the tint at the backdrop opacity and a soft
//                      top-to-bottom shade; optionally makes its host window translucent.
//   repoPanelChrome    a rounded, tinted panel with a faint outline (repository cards).
//   repoGroupChrome    a rounded, faintly lighter group without outline (runner panel).
//   repoFlatGroupChrome  nothing: the content itself.
//   repoDataRowChrome  a padded row that lights up under the pointer or when active.
//
// Qt has no in-window or behind-window blur, so the glass and material layers of the original
// look are not drawn: the translucent window itself is the backdrop, and the fixed tints carry
// the look. Rounded shapes use circular corners (Qt has no continuous-corner rectangle), and
// outlines are inset by half their width so the whole line shows inside the widget.
// Main thread only.
namespace QuorvaneAppearance {

// The near-black, faintly green base of the backdrops: sRGB 0.05, 0.052, 0.05, opaque.
const QColor &appBackdropTintBase();

// The material of the toolbar row at the top of the main view: an opaque dark grey a little
// lighter than the backdrop. It is solid because Qt cannot blur what lies behind the window;
// a translucent bar would show the desktop through the controls.
const QColor &barMaterial();

// A backdrop opacity kept to 0...1; a value that is not a number gives 0.
qreal clampedOpacity(qreal opacity);

// Makes `window` paint nothing of its own, so what lies behind it shows through what its
// widgets paint. Takes full effect when done before the window is first shown (the alpha
// channel of a native window is chosen when it is created). Nothing undoes it.
void configureHostWindow(QWidget *window);

// The rounded rectangle of `radius` filling `rect`.
QPainterPath roundedShape(const QRectF &rect, qreal radius);

} // namespace QuorvaneAppearance

// The wrappers take ownership of `content` (which may be null for an empty chrome) and return
// the new widget to put in its place; repoFlatGroupChrome returns `content` itself.
RepoRootChrome *repoRootChrome(QWidget *content, qreal backdropOpacity, bool configuresHostWindow,
                               bool installsGlassMaterial);
RepoRoundedChrome *repoPanelChrome(QWidget *content, qreal radius);
RepoRoundedChrome *repoGroupChrome(QWidget *content, qreal radius);
QWidget *repoFlatGroupChrome(QWidget *content);
RepoDataRowChrome *repoDataRowChrome(QWidget *content, qreal leading, qreal trailing, qreal minHeight,
                                     bool isActive);
