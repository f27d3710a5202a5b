// An in-memory settings store for tests: sections of keys, values kept as text the way
// the INI files keep them (Booleans 1 and 0).
#pragma once

#include "app/workbench_settings.h"

#include <QMap>

namespace tessary::test {

class TMapSettingsIO final : public TSettingsIO {
public:
    QMap<QString, QMap<QString, QString>> Sections;
    QString Section;
    QStringList Written; // "Section/Key" in write order

    void setSection(const QString &section) override { Section = section; }
    QString restoreString(const QString &key, const QString &def) override
    {
        const auto s = Sections.value(Section);
        return s.contains(key) ? s.value(key) : def;
    }
    int restoreInteger(const QString &key, int def) override
    {
        bool ok = false;
        const int v = restoreString(key, QString()).toInt(&ok);
        return ok ? v : def;
    }
    bool restoreBool(const QString &key, bool def) override
    {
        const QString v = restoreString(key, QString());
        return v.isEmpty() ? def : v != QStringLiteral("0");
    }
    void saveString(const QString &key, const QString &value) override
    {
        Sections[Section][key] = value;
        Written << Section + QLatin1Char('/') + key;
    }
    void saveInteger(const QString &key, int value) override { saveString(key, QString::number(value)); }
    void saveBool(const QString &key, bool value) override
    {
        saveString(key, value ? QStringLiteral("1") : QStringLiteral("0"));
    }
};

} // namespace tessary::test
