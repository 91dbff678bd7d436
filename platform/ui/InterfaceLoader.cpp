/*
 * Builds a view tree from a JSON interface description, either read by load() from a bundle ".ui"
 * file or passed directly to build(). buildView() walks the tree depth first. It creates each
 * node's view from a built-in class or a registered factory, applies the common view keys and then
 * the class keys, adds the built subviews, and connects outlets and actions to the owning
 * ViewController. Problems are joined into error_ as "path: message" entries. Fatal ones (bad
 * structure, unknown class, bad frame) make the whole build return null, while wrong values of
 * other keys are reported and skipped. Class factories and the image provider live in static
 * tables shared by every loader.
 */
#include "platform/ui/InterfaceLoader.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <map>
#include <sstream>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {

// A function-local static, so the table exists before the first registerClass() call whatever the
// order of static initialisation.
std::map<std::string, InterfaceLoader::Factory>& factories()
{
    static std::map<std::string, InterfaceLoader::Factory> map;
    return map;
}

std::function<ImagePtr(const std::string&)>& imageProvider()
{
    // Empty until setImageProvider() is called, and image() falls back to Image::named() while it
    // is empty.
    static std::function<ImagePtr(const std::string&)> fn;
    return fn;
}

// Rejects NaN and infinities as well as non-numbers, so frames, sizes and array colours get finite
// values only.
bool isNumber(const json& v) { return v.is_number() && std::isfinite(v.get<double>()); }

}  // namespace

void InterfaceLoader::registerClass(const std::string& className, Factory factory)
{
    // A later registration under the same name replaces the earlier one.
    factories()[className] = std::move(factory);
}

void InterfaceLoader::setImageProvider(std::function<ImagePtr(const std::string&)> provider)
{
    imageProvider() = std::move(provider);
}

ImagePtr InterfaceLoader::image(const std::string& name)
{
    if (imageProvider())
        return imageProvider()(name);
    return Image::named(name);
}

bool InterfaceLoader::exists(const std::string& name) { return Bundle::main().pathForResource(name, "ui").has_value(); }

std::string InterfaceLoader::nameForIdiom(const std::string& base)
{
    // On a pad, a file named base + "_iPad" is used when it exists; otherwise the base name is
    // used on every device.
    if (Device::isPad() && exists(base + "_iPad"))
        return base + "_iPad";
    return base;
}

void InterfaceLoader::fail(const std::string& path, const std::string& what)
{
    // Messages accumulate, separated by "; ", until the next load() or build() clears them.
    if (!error_.empty())
        error_ += "; ";
    error_ += path + ": " + what;
}

std::shared_ptr<View> InterfaceLoader::load(const std::string& name, ViewController& owner)
{
    error_.clear();
    fatal_ = false;
    // The ".ui" extension is added here, so `name` is given without it.
    auto path = Bundle::main().pathForResource(name, "ui");
    if (!path) {
        fail(name, "no interface file \"" + name + ".ui\"");
        return nullptr;
    }
    // A file that cannot be read yields empty text, which parsing then rejects as invalid JSON.
    std::ifstream in(*path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Parses without exceptions, so malformed text yields a discarded value instead of throwing.
    json doc = json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) {
        fail(name, "not valid JSON");
        return nullptr;
    }
    return build(doc, owner);
}

std::shared_ptr<View> InterfaceLoader::build(const json& doc, ViewController& owner)
{
    // Clears again here because build() may also be called directly with an already parsed
    // document.
    error_.clear();
    fatal_ = false;
    if (!doc.is_object() || !doc.contains("view") || !doc["view"].is_object()) {
        fail("/", "the document needs a \"view\" object");
        return nullptr;
    }
    auto root = buildView(doc["view"], owner, "view");
    // Non-fatal problems still return the root, with their messages kept in error_.
    if (fatal_)
        return nullptr;
    return root;
}

// ---- Values ----

bool InterfaceLoader::readRect(const json& v, Rect& out)
{
    // Needs exactly four finite numbers, read as x, y, width and height. Anything else leaves
    // `out` untouched.
    if (!v.is_array() || v.size() != 4)
        return false;
    for (const auto& n : v)
        if (!isNumber(n))
            return false;
    out = {v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
    return true;
}

bool InterfaceLoader::readSize(const json& v, Size& out)
{
    if (!v.is_array() || v.size() != 2 || !isNumber(v[0]) || !isNumber(v[1]))
        return false;
    out = {v[0].get<double>(), v[1].get<double>()};
    return true;
}

bool InterfaceLoader::readColor(const json& v, Color& out)
{
    // An array holds r, g and b, with an optional alpha that defaults to 1, and the numbers go to
    // Color as given.
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        for (const auto& n : v)
            if (!isNumber(n))
                return false;
        out = {v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v.size() == 4 ? v[3].get<double>() : 1.0};
        return true;
    }
    if (!v.is_string())
        return false;
    std::string s = v.get<std::string>();
    // Names are matched exactly, case included, before the hex form is tried.
    static const std::map<std::string, Color> named = {
        {"black", Color::black()}, {"white", Color::whiteColor()}, {"clear", Color::clear()},
        {"gray", Color::gray()},   {"red", {1, 0, 0, 1}},          {"blue", {0, 0, 1, 1}},
    };
    if (auto it = named.find(s); it != named.end()) {
        out = it->second;
        return true;
    }
    // Only "#rrggbb" (7 characters) and "#rrggbbaa" (9 characters) pass, and a missing alpha pair
    // stays 255, giving alpha 1.
    if (s.size() != 7 && s.size() != 9)
        return false;
    if (s[0] != '#')
        return false;
    unsigned parts[4] = {0, 0, 0, 255};
    // Each step reads the two hex digits after the '#' at offset i, giving three pairs for 7
    // characters and four for 9. Example: "#ff8000" gives 255, 128, 0 and 255, which become (1.0,
    // about 0.502, 0, 1.0).
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned value = 0;
        for (std::size_t k = 1 + i; k < 3 + i; ++k) {
            char c = s[k];
            unsigned d = c >= '0' && c <= '9' ? unsigned(c - '0')
                         : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                         : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                : 99;
            // Any character that is not a hex digit maps to 99 and rejects the whole colour.
            if (d > 15)
                return false;
            value = value * 16 + d;
        }
        parts[i / 2] = value;
    }
    out = {parts[0] / 255.0, parts[1] / 255.0, parts[2] / 255.0, parts[3] / 255.0};
    return true;
}

// ---- Views ----

std::shared_ptr<View> InterfaceLoader::buildView(const json& node, ViewController& owner, const std::string& path)
{
    if (!node.is_object()) {
        fail(path, "a view must be an object");
        fatal_ = true;
        return nullptr;
    }
    // A node without "class" becomes a plain View.
    std::string cls = "View";
    if (node.contains("class")) {
        if (!node["class"].is_string()) {
            fail(path, "\"class\" must be text");
            fatal_ = true;
            return nullptr;
        }
        cls = node["class"].get<std::string>();
    }
    // Built-in names are checked before the registered factories, so a factory registered under a
    // built-in name is never used.
    std::shared_ptr<View> view = makeBuiltIn(cls, node);
    if (!view) {
        auto it = factories().find(cls);
        if (it == factories().end()) {
            fail(path, "unknown class \"" + cls + "\"");
            fatal_ = true;
            return nullptr;
        }
        // A factory that returns null is a fatal error for the node.
        view = it->second();
        if (!view) {
            fail(path, "class \"" + cls + "\" made no view");
            fatal_ = true;
            return nullptr;
        }
    }
    // A bad frame sets fatal_, but the class keys are still applied before the check below
    // abandons the node.
    applyViewProperties(*view, node, path);
    applyClassProperties(*view, node, owner, path);
    if (fatal_)
        return nullptr;

    if (node.contains("subviews")) {
        const json& subs = node["subviews"];
        if (!subs.is_array()) {
            fail(path, "\"subviews\" must be a list");
            fatal_ = true;
            return nullptr;
        }
        for (std::size_t i = 0; i < subs.size(); ++i) {
            // Each child's path extends its parent's, as in view.subviews[2].subviews[0], so
            // messages point to the exact node.
            auto sub = buildView(subs[i], owner, path + ".subviews[" + std::to_string(i) + "]");
            // The first fatal error anywhere below stops the whole walk. A child is null only in
            // that case, so addSubview never receives null.
            if (fatal_)
                return nullptr;
            view->addSubview(sub);
        }
    }
    // Outlets connect after the subviews are built and added, and a bad outlet is reported without
    // failing the build.
    if (node.contains("outlet")) {
        if (!node["outlet"].is_string())
            fail(path, "\"outlet\" must be text");
        else if (!owner.connectOutlet(node["outlet"].get<std::string>(), view))
            fail(path, "the owner has no outlet \"" + node["outlet"].get<std::string>() + "\"");
    }
    return view;
}

void InterfaceLoader::applyViewProperties(View& view, const json& node, const std::string& path)
{
    if (node.contains("frame")) {
        Rect r;
        if (!readRect(node["frame"], r)) {
            fail(path, "\"frame\" must be [x, y, width, height]");
            fatal_ = true;
            // A bad frame is fatal and skips the remaining common keys of this node.
            return;
        }
        view.setFrame(r);
    }
    // These helpers act only when the key is present. A wrong type is reported but is not fatal,
    // and the view keeps its current value.
    auto number = [&](const char* key, auto apply) {
        if (!node.contains(key))
            return;
        if (!isNumber(node[key]))
            fail(path, std::string("\"") + key + "\" must be a number");
        else
            apply(node[key].get<double>());
    };
    auto flag = [&](const char* key, auto apply) {
        if (!node.contains(key))
            return;
        if (!node[key].is_boolean())
            fail(path, std::string("\"") + key + "\" must be true or false");
        else
            apply(node[key].get<bool>());
    };
    auto color = [&](const char* key, auto apply) {
        if (!node.contains(key))
            return;
        Color c;
        if (!readColor(node[key], c))
            fail(path, std::string("\"") + key + "\" must be a colour (\"#rrggbb\", a name or [r, g, b, a])");
        else
            apply(c);
    };
    // The int conversion truncates, so 3.9 becomes 3.
    number("tag", [&](double v) { view.setTag(int(v)); });
    number("alpha", [&](double v) { view.setAlpha(v); });
    number("cornerRadius", [&](double v) { view.setCornerRadius(v); });
    number("borderWidth", [&](double v) { view.setBorderWidth(v); });
    flag("hidden", [&](bool v) { view.setHidden(v); });
    flag("opaque", [&](bool v) { view.setOpaque(v); });
    flag("userInteractionEnabled", [&](bool v) { view.setUserInteractionEnabled(v); });
    flag("clipsToBounds", [&](bool v) { view.setClipsToBounds(v); });
    color("backgroundColor", [&](const Color& c) { view.setBackgroundColor(c); });
    color("borderColor", [&](const Color& c) { view.setBorderColor(c); });
    // The pattern name goes through image(), so a custom image provider applies to it too.
    if (node.contains("backgroundPattern")) {
        if (!node["backgroundPattern"].is_string())
            fail(path, "\"backgroundPattern\" must be a picture name");
        else
            view.setBackgroundPattern(image(node["backgroundPattern"].get<std::string>()));
    }
    if (node.contains("contentMode")) {
        static const std::map<std::string, ContentMode> modes = {
            {"scaleToFill", ContentMode::ScaleToFill}, {"aspectFit", ContentMode::AspectFit},
            {"aspectFill", ContentMode::AspectFill},   {"center", ContentMode::Center},
            {"topLeft", ContentMode::TopLeft},
        };
        // A non-text value takes the same path as an unknown name.
        auto it = node["contentMode"].is_string() ? modes.find(node["contentMode"].get<std::string>()) : modes.end();
        if (it == modes.end())
            fail(path, "unknown \"contentMode\"");
        else
            view.setContentMode(it->second);
    }
    if (node.contains("autoresizing")) {
        static const std::map<std::string, unsigned> masks = {
            {"flexibleLeftMargin", AutoresizeFlexibleLeftMargin}, {"flexibleWidth", AutoresizeFlexibleWidth},
            {"flexibleRightMargin", AutoresizeFlexibleRightMargin}, {"flexibleTopMargin", AutoresizeFlexibleTopMargin},
            {"flexibleHeight", AutoresizeFlexibleHeight}, {"flexibleBottomMargin", AutoresizeFlexibleBottomMargin},
        };
        // Flags are ORed together. One unknown or non-text entry rejects the whole list and leaves
        // the mask unchanged, while an empty list sets a mask of 0.
        unsigned mask = 0;
        bool good = node["autoresizing"].is_array();
        if (good)
            for (const auto& m : node["autoresizing"]) {
                auto it = m.is_string() ? masks.find(m.get<std::string>()) : masks.end();
                if (it == masks.end())
                    good = false;
                else
                    mask |= it->second;
            }
        if (!good)
            fail(path, "\"autoresizing\" must be a list of flexible... names");
        else
            view.setAutoresizingMask(mask);
    }
}

std::shared_ptr<View> InterfaceLoader::makeBuiltIn(const std::string& cls, const json& node)
{
    if (cls == "View")
        return std::make_shared<View>();
    if (cls == "ImageView")
        return std::make_shared<ImageView>();
    if (cls == "Label")
        return std::make_shared<Label>();
    if (cls == "Button")
        return std::make_shared<Button>();
    if (cls == "ScrollView")
        return std::make_shared<ScrollView>();
    if (cls == "TableView")
        return std::make_shared<TableView>();
    if (cls == "SegmentedControl")
        return std::make_shared<SegmentedControl>();
    if (cls == "ActivityIndicator") {
        // A missing or unknown "style" gives White. The style is passed to the constructor rather
        // than set afterwards.
        auto style = ActivityIndicatorStyle::White;
        if (node.contains("style") && node["style"] == "whiteLarge")
            style = ActivityIndicatorStyle::WhiteLarge;
        else if (node.contains("style") && node["style"] == "gray")
            style = ActivityIndicatorStyle::Gray;
        return std::make_shared<ActivityIndicator>(style);
    }
    // Null means the class is not built in, and buildView() then tries the registered factories.
    return nullptr;
}

namespace {

// Reads the keys a node may have for its class, reporting wrong forms through `fail`.
struct Reader {
    // Holds references to the node and the path, so a Reader is used only inside the call that
    // made it.
    const json& node;
    const std::string& path;
    // Forwards to InterfaceLoader::fail, a member function, which is why the caller's lambda
    // captures the loader.
    std::function<void(const std::string&, const std::string&)> fail;

    // Returns null when the key is absent, so each reader below treats absence as no change.
    const json* get(const char* key) const { return node.contains(key) ? &node[key] : nullptr; }
    template <class F>
    void text(const char* key, F apply) const
    {
        // Absent keys are skipped silently. Present ones with the wrong type are reported and not
        // applied, and the readers below follow the same rule.
        if (auto* v = get(key)) {
            if (v->is_string())
                apply(v->template get<std::string>());
            else
                fail(path, std::string("\"") + key + "\" must be text");
        }
    }
    template <class F>
    void number(const char* key, F apply) const
    {
        if (auto* v = get(key)) {
            if (v->is_number())
                apply(v->template get<double>());
            else
                fail(path, std::string("\"") + key + "\" must be a number");
        }
    }
    template <class F>
    void flag(const char* key, F apply) const
    {
        if (auto* v = get(key)) {
            if (v->is_boolean())
                apply(v->template get<bool>());
            else
                fail(path, std::string("\"") + key + "\" must be true or false");
        }
    }
    template <class F>
    void color(const char* key, F apply) const
    {
        if (auto* v = get(key)) {
            Color c;
            // Accepts every form that readColor() knows: arrays, names and hex strings.
            if (InterfaceLoader::readColor(*v, c))
                apply(c);
            else
                fail(path, std::string("\"") + key + "\" must be a colour");
        }
    }
};

std::optional<Font> readFont(const json& v)
{
    // {"name": "Trebuchet MS", "size": 18} or {"system": 17} or {"boldSystem": 20}
    if (!v.is_object())
        return std::nullopt;
    // Keys are tried in this order, so an object with both "boldSystem" and "system" gets the bold
    // system font. A key whose value is not a number falls through to the next form.
    if (v.contains("boldSystem") && v["boldSystem"].is_number())
        return Font::boldSystemFont(v["boldSystem"].get<double>());
    if (v.contains("system") && v["system"].is_number())
        return Font::systemFont(v["system"].get<double>());
    // A named font needs both name and size. "bold" is optional and is set after the font is made.
    if (v.contains("name") && v["name"].is_string() && v.contains("size") && v["size"].is_number()) {
        Font f = Font::named(v["name"].get<std::string>(), v["size"].get<double>());
        if (v.contains("bold") && v["bold"].is_boolean())
            f.bold = v["bold"].get<bool>();
        return f;
    }
    return std::nullopt;
}

// Matches the exact lower-case words only, so "Center" gives nullopt.
std::optional<TextAlignment> readAlignment(const json& v)
{
    if (v == "left")
        return TextAlignment::Left;
    if (v == "center")
        return TextAlignment::Center;
    if (v == "right")
        return TextAlignment::Right;
    return std::nullopt;
}

}  // namespace

void InterfaceLoader::applyClassProperties(View& view, const json& node, ViewController& owner, const std::string& path)
{
    // Errors from the Reader go through fail() with this node's path.
    Reader r{node, path, [this](const std::string& p, const std::string& w) { fail(p, w); }};
    auto font = [&](auto apply) {
        if (auto* v = r.get("font")) {
            if (auto f = readFont(*v))
                apply(*f);
            else
                fail(path, "\"font\" must be {\"name\", \"size\"}, {\"system\": size} or {\"boldSystem\": size}");
        }
    };
    // Links an owner action, looked up by name, to `event`. An unknown name is reported and no
    // action is added.
    auto action = [&](const char* key, Control& control, ControlEvent event) {
        r.text(key, [&](const std::string& name) {
            auto fn = owner.actionNamed(name);
            if (!fn)
                fail(path, "the owner has no action \"" + name + "\"");
            else
                control.addAction(event, fn);
        });
    };
    // These suffixes extend each Button key: "image" sets Normal, "image.highlighted" sets
    // Highlighted, and so on for every key.
    static const std::vector<std::pair<const char*, ControlState>> states = {
        {"", ControlState::Normal},
        {".highlighted", ControlState::Highlighted},
        {".selected", ControlState::Selected},
        {".disabled", ControlState::Disabled},
    };

    // The class branches are chained with else, so only the first one that matches applies.
    if (auto* v = dynamic_cast<ImageView*>(&view)) {
        r.text("image", [&](const std::string& name) { v->setImage(image(name)); });
        r.text("highlightedImage", [&](const std::string& name) { v->setHighlightedImage(image(name)); });
    } else if (auto* l = dynamic_cast<Label*>(&view)) {
        r.text("text", [&](const std::string& t) { l->setText(t); });
        r.color("textColor", [&](const Color& c) { l->setTextColor(c); });
        // Fractional line counts are truncated by the int conversion.
        r.number("lines", [&](double n) { l->setNumberOfLines(int(n)); });
        font([&](const Font& f) { l->setFont(f); });
        r.text("alignment", [&](const std::string& a) {
            if (auto al = readAlignment(a))
                l->setTextAlignment(*al);
            else
                fail(path, "\"alignment\" must be left, center or right");
        });
    } else if (auto* b = dynamic_cast<Button*>(&view)) {
        for (const auto& [suffix, state] : states) {
            // Lambdas cannot capture structured bindings before C++20, so the state is copied into
            // a plain variable. The lambdas run at once, inside r.text().
            ControlState st = state;
            r.text((std::string("image") + suffix).c_str(), [&](const std::string& n) { b->setImage(image(n), st); });
            r.text((std::string("backgroundImage") + suffix).c_str(),
                   [&](const std::string& n) { b->setBackgroundImage(image(n), st); });
            r.text((std::string("title") + suffix).c_str(), [&](const std::string& t) { b->setTitle(t, st); });
            r.color((std::string("titleColor") + suffix).c_str(), [&](const Color& c) { b->setTitleColor(c, st); });
        }
        font([&](const Font& f) { b->setTitleFont(f); });
        // Selected and enabled go through the Control setters, so they also schedule a redraw when
        // they change.
        r.flag("selected", [&](bool on) { b->setSelected(on); });
        r.flag("enabled", [&](bool on) { b->setEnabled(on); });
        // A button's action runs on TouchUpInside, a lift inside the slop area.
        action("action", *b, ControlEvent::TouchUpInside);
    } else if (auto* seg = dynamic_cast<SegmentedControl*>(&view)) {
        if (auto* v = r.get("segments")) {
            if (!v->is_array()) {
                fail(path, "\"segments\" must be a list of titles");
            } else {
                // Each title is appended at the end, so segments keep the list order. Non-text
                // entries are reported and skipped, and the rest are still added.
                for (const auto& t : *v) {
                    if (t.is_string())
                        seg->insertSegment(t.get<std::string>(), seg->numberOfSegments());
                    else
                        fail(path, "\"segments\" must be a list of titles");
                }
            }
        }
        // Applied after the segments are inserted, so the index refers to them.
        r.number("selectedIndex", [&](double i) { seg->setSelectedSegmentIndex(int(i)); });
        action("action", *seg, ControlEvent::ValueChanged);
    } else if (auto* a = dynamic_cast<ActivityIndicator*>(&view)) {
        r.flag("hidesWhenStopped", [&](bool on) { a->setHidesWhenStopped(on); });
        // False does nothing: the indicator is only ever started here, never stopped.
        r.flag("animating", [&](bool on) {
            if (on)
                a->startAnimating();
        });
    }
    // This test is separate from the chain above, so any ScrollView subclass also gets these keys.
    if (auto* s = dynamic_cast<ScrollView*>(&view)) {
        if (auto* v = r.get("contentSize")) {
            Size size;
            if (readSize(*v, size))
                s->setContentSize(size);
            else
                fail(path, "\"contentSize\" must be [width, height]");
        }
        r.flag("pagingEnabled", [&](bool on) { s->setPagingEnabled(on); });
        r.flag("bounces", [&](bool on) { s->setBounces(on); });
        r.flag("scrollEnabled", [&](bool on) { s->setScrollEnabled(on); });
        r.flag("showsHorizontalScrollIndicator", [&](bool on) { s->setShowsHorizontalScrollIndicator(on); });
        r.flag("showsVerticalScrollIndicator", [&](bool on) { s->setShowsVerticalScrollIndicator(on); });
        r.flag("delegateIsOwner", [&](bool on) {
            if (!on)
                return;
            // The lock is empty when no shared_ptr owns the owner. Either that or a missing
            // delegate interface is reported.
            auto self = std::dynamic_pointer_cast<ScrollViewDelegate>(owner.weak_from_this().lock());
            if (!self)
                fail(path, "the owner is not a scroll view delegate");
            else
                s->setDelegate(self);
        });
        // TableView keys are read after the scroll keys.
        if (auto* t = dynamic_cast<TableView*>(s)) {
            r.number("rowHeight", [&](double h) { t->setRowHeight(h); });
            r.flag("dataSourceIsOwner", [&](bool on) {
                if (!on)
                    return;
                auto self = owner.weak_from_this().lock();
                // The data source and delegate are checked separately. A missing data source is
                // reported, while a missing delegate interface is skipped silently.
                auto source = std::dynamic_pointer_cast<TableViewDataSource>(self);
                auto delegate = std::dynamic_pointer_cast<TableViewDelegate>(self);
                if (!source)
                    fail(path, "the owner is not a table data source");
                else
                    t->setDataSource(source);
                if (delegate)
                    t->setTableDelegate(delegate);
            });
        }
    }
}

}  // namespace platform
