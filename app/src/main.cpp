// The library's entry point, called by the host once its window and engine exist.

#include "app.h"
#include "platform/HostInterface.h"
#include "platform/Platform.h"
#include "theme/Fonts.h"
#include "utils/AppPaths.h"

#include <QQuickStyle>
#include <QQuickView>

extern "C" Q_DECL_EXPORT int vellix_app_main(VellixHostContext *context)
{
    if (context == nullptr || context->version != VellixHostContext::currentVersion || context->view == nullptr)
        return 2;
    Platform::setRegistry(context->platform);
    AppPaths::setAssetsDir(context->assetsDir);
    Fonts::load();
    // Our own components draw the Material look; the Basic style keeps the controls neutral.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    auto *app = new MyApp(context->view); // owned by the view
    return app->start() ? 0 : 1;
}
