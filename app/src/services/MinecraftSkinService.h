#pragma once

#include <QString>
#include <QUrl>

// Player head pictures from the configured avatar service.
namespace MinecraftSkinService {
// "<host>/avatar/<uuid, encoded>/128": a 128-pixel square head. Without a host, the service in use.
QUrl headUrl(const QString &uuid, const QString &host = {});
// Points every head at another service (tests use a local one); empty: the configured one again.
void setServiceBase(const QString &base);
// The image cache all head pictures go through.
inline constexpr char headCacheName[] = "zlr_player_heads";
inline constexpr int headCacheMaxObjects = 500;
inline constexpr int headCacheStaleDays = 30;
} // namespace MinecraftSkinService
