#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/ui/View.h"

namespace platform {

class ViewController;

// Builds a screen's views from an interface file "<name>.ui" in the resources folder (a JSON
// document; the format is in platform/ui/README.md) and wires its outlets and actions to the
// owning controller by name.
//
// A file that is missing or broken never crashes: load() returns null with error() telling why,
// and the controller falls back to a plain view. Unknown outlet or action names are errors too,
// but the views are still built.
class InterfaceLoader {
public:
    using Factory = std::function<std::shared_ptr<View>()>;

    // Makes the views of classes the platform does not know (a screen's own view classes).
    static void registerClass(const std::string& className, Factory factory);
    // "<base>_iPad" on a pad when that file exists, else base.
    static std::string nameForIdiom(const std::string& base);
    static bool exists(const std::string& name);
    // Where named pictures come from (the bundle by default; tests may install their own).
    static void setImageProvider(std::function<ImagePtr(const std::string&)> provider);
    static ImagePtr image(const std::string& name);

    // Value readers shared with the controls: false when the JSON value has the wrong form.
    static bool readRect(const json& v, Rect& out);
    static bool readSize(const json& v, Size& out);
    static bool readColor(const json& v, Color& out);

    std::shared_ptr<View> load(const std::string& name, ViewController& owner);
    // The same from a parsed document (tests).
    std::shared_ptr<View> build(const json& document, ViewController& owner);

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    std::shared_ptr<View> buildView(const json& node, ViewController& owner, const std::string& path);
    std::shared_ptr<View> makeBuiltIn(const std::string& cls, const json& node);
    void applyViewProperties(View& view, const json& node, const std::string& path);
    void applyClassProperties(View& view, const json& node, ViewController& owner, const std::string& path);
    void fail(const std::string& path, const std::string& what);

    std::string error_;
    bool fatal_ = false;
};

}  // namespace platform
