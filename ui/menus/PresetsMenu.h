// The presets popover: the engine's saved presets (a click loads one and
// closes the popover) and a field to save the current state under a new name,
// with an error line when the engine refuses the save. The preset list belongs
// to the client; the menu keeps only the field's text and the error flag,
// both fresh each time the popover content is created. Main thread only.
#pragma once

#include "kit/LWSurface.h"
#include <QCoroTask>

#include <QWidget>

#include <functional>
#include <memory>

class ApiClient;
class LWPlainButton;
class PresetNameField;
class WrappingText;
class QVBoxLayout;
class LWText;
template<class Row> class LWKeyedRows;

class PresetsMenu : public LWSurface {
    Q_OBJECT
public:
    // The presenter's "shown" flag, as a setter: the menu sets it false after a
    // preset is chosen.
    using PresentedBinding = std::function<void(bool)>;

    PresetsMenu(ApiClient& client, PresentedBinding isPresented, QWidget* parent = nullptr);
    ~PresetsMenu() override;

    // The name as it is sent: without space separators and tabs at either end.
    static QString trimmedName(const QString& name);
    // The symbol of a preset row ("star.fill" only for exactly "default").
    static QString iconName(const QString& preset);

    QString newName() const;
    bool saveError() const { return m_saveError; }

signals:
    // After a choice; the presenter closes the popover (also told through the binding).
    void dismissRequested();

private:
    void rebuildRows();
    void refreshSave();
    void setSaveError(bool error);
    void choose(const QString& name);
    void save();
    QCoro::Task<> runSave(QString name);

    ApiClient& m_api;
    PresentedBinding m_isPresented;
    bool m_saveError = false;
    LWText* m_empty = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::unique_ptr<LWKeyedRows<LWPlainButton>> m_rows;
    PresetNameField* m_field = nullptr;
    LWPlainButton* m_save = nullptr;
    WrappingText* m_footer = nullptr;
};
