#include "server_config.h"

#include "core/errors.h"
#include "http_routes.h"

#include <QFileInfo>
#include <QSettings>
#include <QThread>

namespace pla::server {

namespace {

int toInt(const QString& option, const QString& value, int min, int max) {
    bool ok = false;
    const qlonglong v = value.trimmed().toLongLong(&ok);
    if (!ok || v < min || v > max) {
        throw EPlaError(QStringLiteral("Valor inválido para %1: \"%2\" (de %3 a %4)")
                            .arg(option, value)
                            .arg(min)
                            .arg(max));
    }
    return static_cast<int>(v);
}

void apply(TServerConfig& c, const QString& key, const QString& value) {
    if (key == QLatin1String("listen")) {
        c.Http.Address = value.trimmed();
    } else if (key == QLatin1String("port")) {
        c.Http.Port = toInt(key, value, 0, 65535);
    } else if (key == QLatin1String("threads")) {
        c.Http.Threads = toInt(key, value, 1, 1024);
    } else if (key == QLatin1String("database")) {
        c.DatabaseUrl = value.trimmed();
        TDatabaseUrl::Parse(c.DatabaseUrl); // reports a bad address now
    } else if (key == QLatin1String("cert")) {
        c.Http.CertFile = value;
    } else if (key == QLatin1String("key")) {
        c.Http.KeyFile = value;
    } else if (key == QLatin1String("max-body")) {
        c.Http.MaxBodyBytes = toInt(key, value, 1024, 1024 * 1024 * 1024);
    } else if (key == QLatin1String("read-timeout")) {
        c.Http.ReadTimeoutSec = toInt(key, value, 1, 3600);
    } else if (key == QLatin1String("write-timeout")) {
        c.Http.WriteTimeoutSec = toInt(key, value, 1, 3600);
    } else if (key == QLatin1String("idle-timeout")) {
        c.Http.IdleTimeoutSec = toInt(key, value, 1, 3600);
    } else if (key == QLatin1String("max-connections")) {
        c.Http.MaxConnections = toInt(key, value, 1, 1 << 20);
    } else if (key == QLatin1String("health-timeout")) {
        c.Http.HealthTimeoutMs = toInt(key, value, 1, 3600) * 1000;
    } else if (key == QLatin1String("trusted-proxy")) {
        c.Http.TrustedProxies.clear();
        for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString address = NormalAddress(part);
            if (address.isEmpty()) {
                throw EPlaError(QStringLiteral("Valor inválido para %1: \"%2\" (endereços IP "
                                               "separados por vírgula)")
                                    .arg(key, value));
            }
            c.Http.TrustedProxies.append(address);
        }
    } else if (key == QLatin1String("session-minutes")) {
        c.SessionMinutes = toInt(key, value, 1, 7 * 24 * 60);
    } else {
        throw EPlaError(QStringLiteral("Opção desconhecida: %1").arg(key));
    }
}

} // namespace

TServerConfig TServerConfig::FromArguments(const QStringList& arguments) {
    TServerConfig c;
    c.Http.Threads = std::max(4, QThread::idealThreadCount() * 2);
    // The file first, so that the command line overrides it.
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--config")) {
            const QString file = arguments[i + 1];
            if (!QFileInfo(file).isReadable()) {
                throw EPlaError(QStringLiteral("Arquivo de configuração ilegível: %1").arg(file));
            }
            QSettings ini(file, QSettings::IniFormat);
            ini.beginGroup(QStringLiteral("server"));
            for (const QString& key : ini.childKeys()) {
                // An unquoted value with commas comes back as a list.
                const QVariant value = ini.value(key);
                apply(c, key,
                      value.typeId() == QMetaType::QStringList
                          ? value.toStringList().join(QLatin1Char(','))
                          : value.toString());
            }
        }
    }
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!a.startsWith(QLatin1String("--"))) {
            throw EPlaError(QStringLiteral("Argumento inesperado: %1").arg(a));
        }
        if (i + 1 >= arguments.size()) {
            throw EPlaError(QStringLiteral("Falta o valor de %1").arg(a));
        }
        const QString value = arguments[++i];
        if (a != QLatin1String("--config")) {
            apply(c, a.mid(2), value);
        }
    }
    if (c.Http.CertFile.isEmpty() != c.Http.KeyFile.isEmpty()) {
        throw EPlaError(QStringLiteral("HTTPS precisa de --cert e --key juntos"));
    }
    return c;
}

QString TServerConfig::Usage() {
    return QStringLiteral(
        "pla-server: the planning application server\n"
        "\n"
        "  --config FILE          INI file with these same keys in [server]\n"
        "  --listen ADDRESS       address to listen on (127.0.0.1)\n"
        "  --port N               port (8421; 0 picks a free one)\n"
        "  --threads N            database workers, each with its own connection (idle\n"
        "                         connections hold none)\n"
        "  --database URL         sqlite:FILE or postgresql://user:password@host:port/db\n"
        "                         (sqlite:pla.db)\n"
        "  --cert FILE --key FILE serve HTTPS with this certificate and key\n"
        "  --max-body BYTES       largest request accepted (4194304; a month's save is well\n"
        "                         under a megabyte)\n"
        "  --read-timeout S       --write-timeout S  --idle-timeout S  (30)\n"
        "  --health-timeout S     how long /health waits for the database check (3)\n"
        "  --max-connections N    open connections at most; more wait to be accepted\n"
        "                         (what the descriptor limit leaves)\n"
        "  --session-minutes M    how long a sign-in lasts (720)\n"
        "  --trusted-proxy A[,B]  balancers whose X-Forwarded-For names the caller\n");
}

} // namespace pla::server
