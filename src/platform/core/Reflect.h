#pragma once

// Field and operation declarations of components and plain records, by name, once per class.
//
//   class Destructer : public eng::Component {
//   public:
//       float hp = 10;
//       std::vector<Debrie> debries;
//       void Boom();
//       static void Reflect(eng::TypeBuilder<Destructer>& t) {
//           t.Field("hp", &Destructer::hp).Field("debries", &Destructer::debries).Op("Boom", &Destructer::Boom);
//       }
//   };
//   registry.Add<Destructer>("Destructer");
//
// A plain record used as a field declares `static void Reflect(eng::StructBuilder<Debrie>& t)` the same way.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Material.h"
#include "platform/core/MathTypes.h"
#include "platform/core/Ref.h"

namespace eng {

using Json = nlohmann::json;

/// Resolves references while field values are read from content. Implemented by the content loader.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    /// An object of the same file, by its local id; null (and an error) when unknown.
    virtual GameObject* ResolveLocal(const std::string& id) = 0;
    /// The root of a template by name; null (and an error) when unknown.
    virtual GameObject* ResolveTemplate(const std::string& name) = 0;
    /// A catalogue material by name; null (and an error) when unknown.
    virtual MaterialPtr ResolveMaterial(const std::string& name) = 0;
    /// Reports bad data; `where` names the field.
    virtual void Error(const std::string& message) = 0;
};

/// Maps template objects and components to their copies while an instance is made.
struct RemapTable {
    std::unordered_map<const Object*, Object*> map;
    Object* Find(const Object* o) const {
        auto it = map.find(o);
        return it == map.end() ? nullptr : it->second;
    }
};

template <class T, class = void>
struct FieldCodec;


/// Erased accessors of one declared field. The pointer is the record (a Component* for components).
struct FieldInfo {
    std::string name;
    std::function<Json(const void*)> save;
    std::function<bool(void*, const Json&, LoadContext&)> load;
    std::function<void(void*, const RemapTable&)> remap;  // null when the field holds no references
};

/// The value a control or the automation console passes to an operation.
using OpArg = std::variant<std::monostate, bool, int, float, std::string>;
enum class ArgKind { None, Bool, Int, Float, String };

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const OpArg&)> call;
};

/// Converts an argument to the kind an operation takes (numbers and bools convert among themselves,
/// strings parse); false when it cannot.
bool CoerceArg(const OpArg& in, ArgKind kind, OpArg& out);
/// Reads an operation argument from JSON (null, bool, number or string); an integer outside int, a
/// number outside float or any other JSON value is refused with the reason in `error`.
bool ArgFromJson(const Json& j, OpArg& out, std::string& error);
/// As above; a refused value gives no argument (which no operation taking one accepts).
OpArg ArgFromJson(const Json& j);

/// Everything the engine knows about a registered component class.
struct TypeInfo {
    std::string name;
    std::type_index cppType = typeid(void);
    int order = 0;  ///< execution order: lower runs first in every phase
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    /// Class-wide (static) fields; their accessors ignore the record pointer.
    std::vector<FieldInfo> staticFields;

    const FieldInfo* FindField(const std::string& n) const;
    const FieldInfo* FindStaticField(const std::string& n) const;
    const OpInfo* FindOp(const std::string& n) const;
    /// Calls operation `op` with `arg` converted to its kind; false when unknown or not convertible.
    bool Call(Component& c, const std::string& op, const OpArg& arg = {}) const;
};

/// Builds the field list of a plain record type S.
template <class S>
class StructBuilder {
public:
    template <class M>
    StructBuilder& Field(const char* name, M S::*member);
    std::vector<FieldInfo> fields;
};

template <class T>
concept ReflectedStruct = requires(StructBuilder<T>& b) { T::Reflect(b); };

/// Builds the registration of component class T.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : m_info(info) {}
    TypeBuilder& Order(int order) {
        m_info.order = order;
        return *this;
    }
    template <class M, class C>
    TypeBuilder& Field(const char* name, M C::*member);
    /// Registers a class-wide field (a static member), reachable by name like the instance fields.
    template <class M>
    TypeBuilder& StaticField(const char* name, M* variable);
    /// A reference field (or list of them) that holds templates: it takes {"template": ...} or null,
    /// never an object of the scene or file, so instantiating it copies a template only.
    template <class M, class C>
    TypeBuilder& TemplateField(const char* name, M C::*member);
    TypeBuilder& Op(const char* name, void (T::*fn)());
    TypeBuilder& Op(const char* name, void (T::*fn)(bool));
    TypeBuilder& Op(const char* name, void (T::*fn)(int));
    TypeBuilder& Op(const char* name, void (T::*fn)(float));
    TypeBuilder& Op(const char* name, void (T::*fn)(std::string));
    TypeBuilder& Op(const char* name, void (T::*fn)(const std::string&));
    /// Adds a lambda operation `fn(T&, const OpArg&)` taking an argument of `kind`.
    TypeBuilder& OpFn(const char* name, ArgKind kind, std::function<void(T&, const OpArg&)> fn);
    /// Takes over the fields and operations of an already registered base class.
    TypeBuilder& Inherit(const TypeInfo& base);

private:
    TypeInfo& m_info;
};

/// The process-wide table of component classes (class metadata, the same for every world).
class TypeRegistry {
public:
    static TypeRegistry& Instance();

    /// Registers T under `name`, calling T::Reflect(TypeBuilder<T>&) when T declares it. Registering
    /// the same class again returns the existing entry.
    template <class T>
    TypeInfo& Add(const std::string& name);
    const TypeInfo* Find(const std::string& name) const;
    const TypeInfo* Find(std::type_index type) const;
    template <class T>
    const TypeInfo* Find() const {
        return Find(std::type_index(typeid(T)));
    }
    std::vector<const TypeInfo*> All() const;

private:
    std::unordered_map<std::string, std::unique_ptr<TypeInfo>> m_byName;
    std::unordered_map<std::type_index, TypeInfo*> m_byType;
};

// ---- codecs -------------------------------------------------------------------------------------

/// Reads a JSON integer into T when it fits; false (and nothing written) when it does not.
template <class T>
bool IntegerFromJson(const Json& j, T& out) {
    static_assert(std::is_integral_v<T>);
    using L = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(L::max())) return false;
        out = static_cast<T>(u);
        return true;
    }
    if (j.is_number_integer()) {
        const auto i = j.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(L::max())) return false;
        } else {
            if (i < static_cast<std::int64_t>(L::min()) || i > static_cast<std::int64_t>(L::max())) return false;
        }
        out = static_cast<T>(i);
        return true;
    }
    if (j.is_number_float()) {
        // A whole number written with a fraction part or an exponent ("2.0", "1e3").
        const double d = j.get<double>();
        if (!std::isfinite(d) || std::floor(d) != d) return false;
        // Bounds as doubles: min is a power of two (exact); max + 1 likewise, so compare below it.
        const double lo = static_cast<double>(L::min());
        const double hiExclusive = static_cast<double>(L::max() / 2 + 1) * 2.0;
        if (d < lo || d >= hiExclusive) return false;
        out = static_cast<T>(d);
        return true;
    }
    return false;
}

/// Reads a finite JSON number that fits in float T (float or double); false otherwise.
template <class T>
bool FiniteFromJson(const Json& j, T& out) {
    static_assert(std::is_floating_point_v<T>);
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(d);
    return true;
}

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static Json Save(const T& v) { return v; }
    static bool Load(T& v, const Json& j, LoadContext& ctx) {
        if (!j.is_number()) {
            ctx.Error("expected a number");
            return false;
        }
        if constexpr (std::is_integral_v<T>) {
            if (j.is_number_float() && std::floor(j.get<double>()) != j.get<double>()) {
                ctx.Error("expected a whole number");
                return false;
            }
            if (!IntegerFromJson(j, v)) {
                ctx.Error("expected a whole number from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
                          std::to_string(std::numeric_limits<T>::max()));
                return false;
            }
        } else {
            if (!FiniteFromJson(j, v)) {
                ctx.Error("expected a finite number within the field's range");
                return false;
            }
        }
        return true;
    }
};

template <>
struct FieldCodec<bool> {
    static Json Save(const bool& v) { return v; }
    static bool Load(bool& v, const Json& j, LoadContext& ctx) {
        if (j.is_boolean()) {
            v = j.get<bool>();
            return true;
        }
        if (j.is_number_integer()) {
            // Any integer: zero is false (read without narrowing, so 2^32 is true).
            v = j.is_number_unsigned() ? j.get<std::uint64_t>() != 0 : j.get<std::int64_t>() != 0;
            return true;
        }
        ctx.Error("expected true or false");
        return false;
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static Json Save(const T& v) { return static_cast<long long>(v); }
    static bool Load(T& v, const Json& j, LoadContext& ctx) {
        std::underlying_type_t<T> raw{};
        if (!j.is_number_integer() || !IntegerFromJson(j, raw)) {
            ctx.Error("expected an integer of the enumeration");
            return false;
        }
        v = static_cast<T>(raw);
        return true;
    }
};

template <>
struct FieldCodec<std::string> {
    static Json Save(const std::string& v) { return v; }
    static bool Load(std::string& v, const Json& j, LoadContext& ctx) {
        if (!j.is_string()) {
            ctx.Error("expected a string");
            return false;
        }
        v = j.get<std::string>();
        return true;
    }
};

template <int N>
bool LoadFloats(float* out, const Json& j, LoadContext& ctx) {
    if (!j.is_array() || j.size() != N) {
        ctx.Error("expected an array of " + std::to_string(N) + " numbers");
        return false;
    }
    float read[N];
    for (int i = 0; i < N; ++i) {
        if (!FiniteFromJson(j[i], read[i])) {
            ctx.Error("expected an array of " + std::to_string(N) + " finite numbers");
            return false;
        }
    }
    for (int i = 0; i < N; ++i) out[i] = read[i];
    return true;
}

template <>
struct FieldCodec<Vec2> {
    static Json Save(const Vec2& v) { return Json::array({v.x, v.y}); }
    static bool Load(Vec2& v, const Json& j, LoadContext& ctx) { return LoadFloats<2>(&v.x, j, ctx); }
};
template <>
struct FieldCodec<Vec3> {
    static Json Save(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
    static bool Load(Vec3& v, const Json& j, LoadContext& ctx) { return LoadFloats<3>(&v.x, j, ctx); }
};
template <>
struct FieldCodec<Vec4> {
    static Json Save(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
    static bool Load(Vec4& v, const Json& j, LoadContext& ctx) { return LoadFloats<4>(&v.x, j, ctx); }
};
/// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> {
    static Json Save(const Quat& q) { return FieldCodec<Vec3>::Save(QuatToEuler(q)); }
    static bool Load(Quat& q, const Json& j, LoadContext& ctx) {
        Vec3 e;
        if (!LoadFloats<3>(&e.x, j, ctx)) return false;
        q = EulerToQuat(e);
        return true;
    }
};

/// Object references: {"ref": "<id in this file>"}, {"template": "<name>"} or null.
template <>
struct FieldCodec<Ref<GameObject>> {
    static Json Save(const Ref<GameObject>& r);
    static bool Load(Ref<GameObject>& r, const Json& j, LoadContext& ctx);
    static void Remap(Ref<GameObject>& r, const RemapTable& t) {
        if (Object* o = t.Find(r.Get())) r = static_cast<GameObject*>(o);
    }
};

/// Component references name the object; the component of type T on it is taken.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static Json Save(const Ref<T>& r) {
        T* t = r.Get();
        return FieldCodec<Ref<GameObject>>::Save(t ? Ref<GameObject>(&t->gameObject()) : Ref<GameObject>());
    }
    static bool Load(Ref<T>& r, const Json& j, LoadContext& ctx) {
        Ref<GameObject> go;
        if (!FieldCodec<Ref<GameObject>>::Load(go, j, ctx)) return false;
        if (!go) {
            r = nullptr;
            return true;
        }
        T* t = go->GetComponent<T>();
        if (!t) {
            ctx.Error("object '" + go->name + "' has no component of the referenced type");
            return false;
        }
        r = t;
        return true;
    }
    static void Remap(Ref<T>& r, const RemapTable& t) {
        if (Object* o = t.Find(r.Get())) r = static_cast<T*>(static_cast<Component*>(o));
    }
};

/// Materials are referenced by catalogue name.
template <>
struct FieldCodec<MaterialPtr> {
    static Json Save(const MaterialPtr& m) { return m ? Json(m->name) : Json(nullptr); }
    static bool Load(MaterialPtr& m, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            m = nullptr;
            return true;
        }
        if (!j.is_string()) {
            ctx.Error("expected a material name");
            return false;
        }
        m = ctx.ResolveMaterial(j.get<std::string>());
        return m != nullptr;
    }
};

template <class T>
concept HasRemap = requires(T& v, const RemapTable& t) { FieldCodec<T>::Remap(v, t); };

template <class T>
struct FieldCodec<std::vector<T>> {
    static Json Save(const std::vector<T>& v) {
        Json a = Json::array();
        for (const T& e : v) a.push_back(FieldCodec<T>::Save(e));
        return a;
    }
    static bool Load(std::vector<T>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) {
            ctx.Error("expected an array");
            return false;
        }
        std::vector<T> out(j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!FieldCodec<T>::Load(out[i], j[i], ctx)) return false;
        v = std::move(out);
        return true;
    }
    static void Remap(std::vector<T>& v, const RemapTable& t)
        requires HasRemap<T>
    {
        for (T& e : v) FieldCodec<T>::Remap(e, t);
    }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<ReflectedStruct<T>>> {
    static const std::vector<FieldInfo>& Fields() {
        static const std::vector<FieldInfo> fields = [] {
            StructBuilder<T> b;
            T::Reflect(b);
            return b.fields;
        }();
        return fields;
    }
    static Json Save(const T& v) {
        Json o = Json::object();
        for (const FieldInfo& f : Fields()) o[f.name] = f.save(&v);
        return o;
    }
    /// All or nothing: the fields are read into a copy, which replaces the record only when every
    /// field was taken, so a refused later field leaves the earlier ones as they were.
    static bool Load(T& v, const Json& j, LoadContext& ctx) {
        if (!j.is_object()) {
            ctx.Error("expected an object");
            return false;
        }
        if constexpr (std::is_copy_constructible_v<T> && std::is_move_assignable_v<T>) {
            T read(v);
            if (!LoadInto(read, j, ctx)) return false;
            v = std::move(read);
            return true;
        } else {
            return LoadInto(v, j, ctx);
        }
    }
    static bool LoadInto(T& v, const Json& j, LoadContext& ctx) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            const FieldInfo* f = nullptr;
            for (const FieldInfo& fi : Fields())
                if (fi.name == it.key()) f = &fi;
            if (!f) {
                ctx.Error("unknown field '" + it.key() + "'");
                return false;
            }
            if (!f->load(&v, it.value(), ctx)) return false;
        }
        return true;
    }
    static void Remap(T& v, const RemapTable& t) {
        for (const FieldInfo& f : Fields())
            if (f.remap) f.remap(&v, t);
    }
};

// ---- builders -----------------------------------------------------------------------------------

namespace detail {
template <class M, class Owner, class Cast>
FieldInfo MakeField(const char* name, M Owner::*member, Cast cast) {
    FieldInfo f;
    f.name = name;
    f.save = [member, cast](const void* p) { return FieldCodec<M>::Save(cast(const_cast<void*>(p))->*member); };
    f.load = [member, cast](void* p, const Json& j, LoadContext& ctx) {
        return FieldCodec<M>::Load(cast(p)->*member, j, ctx);
    };
    if constexpr (HasRemap<M>)
        f.remap = [member, cast](void* p, const RemapTable& t) { FieldCodec<M>::Remap(cast(p)->*member, t); };
    return f;
}
}  // namespace detail

template <class S>
template <class M>
StructBuilder<S>& StructBuilder<S>::Field(const char* name, M S::*member) {
    fields.push_back(detail::MakeField(name, member, [](void* p) { return static_cast<S*>(p); }));
    return *this;
}

template <class T>
template <class M, class C>
TypeBuilder<T>& TypeBuilder<T>::Field(const char* name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "field of another class");
    m_info.fields.push_back(detail::MakeField(
        name, member, [](void* p) { return static_cast<C*>(static_cast<T*>(static_cast<Component*>(p))); }));
    return *this;
}

namespace detail {
// Passes everything through to the loader's context except references to objects of the file or scene.
class TemplatesOnlyContext : public LoadContext {
public:
    explicit TemplatesOnlyContext(LoadContext& inner) : m_inner(inner) {}
    GameObject* ResolveLocal(const std::string& id) override {
        m_inner.Error("takes templates only ({\"template\": \"<name>\"}), not the object \"" + id + "\"");
        return nullptr;
    }
    GameObject* ResolveTemplate(const std::string& name) override { return m_inner.ResolveTemplate(name); }
    MaterialPtr ResolveMaterial(const std::string& name) override { return m_inner.ResolveMaterial(name); }
    void Error(const std::string& message) override { m_inner.Error(message); }

private:
    LoadContext& m_inner;
};
}  // namespace detail

template <class T>
template <class M, class C>
TypeBuilder<T>& TypeBuilder<T>::TemplateField(const char* name, M C::*member) {
    Field(name, member);
    FieldInfo& f = m_info.fields.back();
    f.load = [load = f.load](void* p, const Json& j, LoadContext& ctx) {
        detail::TemplatesOnlyContext only(ctx);
        return load(p, j, only);
    };
    return *this;
}

template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::StaticField(const char* name, M* variable) {
    FieldInfo f;
    f.name = name;
    f.save = [variable](const void*) { return FieldCodec<M>::Save(*variable); };
    f.load = [variable](void*, const Json& j, LoadContext& ctx) { return FieldCodec<M>::Load(*variable, j, ctx); };
    m_info.staticFields.push_back(std::move(f));
    return *this;
}

template <class T>
TypeBuilder<T>& TypeBuilder<T>::OpFn(const char* name, ArgKind kind, std::function<void(T&, const OpArg&)> fn) {
    m_info.ops.push_back(OpInfo{name, kind, [fn](Component& c, const OpArg& a) { fn(static_cast<T&>(c), a); }});
    return *this;
}
template <class T>
TypeBuilder<T>& TypeBuilder<T>::Op(const char* name, void (T::*fn)()) {
    return OpFn(name, ArgKind::None, [fn](T& t, const OpArg&) { (t.*fn)(); });
}
template <class T>
TypeBuilder<T>& TypeBuilder<T>::Op(const char* name, void (T::*fn)(bool)) {
    return OpFn(name, ArgKind::Bool, [fn](T& t, const OpArg& a) { (t.*fn)(std::get<bool>(a)); });
}
template <class T>
TypeBuilder<T>& TypeBuilder<T>::Op(const char* name, void (T::*fn)(int)) {
    return OpFn(name, ArgKind::Int, [fn](T& t, const OpArg& a) { (t.*fn)(std::get<int>(a)); });
}
template <class T>
TypeBuilder<T>& TypeBuilder<T>::Op(const char* name, void (T::*fn)(float)) {
    return OpFn(name, ArgKind::Float, [fn](T& t, const OpArg& a) { (t.*fn)(std::get<float>(a)); });
}
template <class T>
TypeBuilder<T>& TypeBuilder<T>::Op(const char* name, void (T::*fn)(std::string)) {
    return OpFn(name, ArgKind::String, [fn](T& t, const OpArg& a) { (t.*fn)(std::get<std::string>(a)); });
}
template <class T>
TypeBuilder<T>& TypeBuilder<T>::Op(const char* name, void (T::*fn)(const std::string&)) {
    return OpFn(name, ArgKind::String, [fn](T& t, const OpArg& a) { (t.*fn)(std::get<std::string>(a)); });
}
template <class T>
TypeBuilder<T>& TypeBuilder<T>::Inherit(const TypeInfo& base) {
    for (const FieldInfo& f : base.fields) m_info.fields.push_back(f);
    for (const OpInfo& o : base.ops) m_info.ops.push_back(o);
    return *this;
}

template <class T>
concept ReflectedComponent = requires(TypeBuilder<T>& b) { T::Reflect(b); };

template <class T>
TypeInfo& TypeRegistry::Add(const std::string& name) {
    static_assert(std::is_base_of_v<Component, T>);
    if (auto it = m_byType.find(typeid(T)); it != m_byType.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->cppType = typeid(T);
    if constexpr (std::is_default_constructible_v<T>) info->create = [] { return std::make_unique<T>(); };
    if constexpr (std::is_copy_constructible_v<T>)
        info->clone = [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); };
    TypeInfo* raw = info.get();
    m_byName[name] = std::move(info);
    m_byType[typeid(T)] = raw;
    if constexpr (ReflectedComponent<T>) {
        TypeBuilder<T> b(*raw);
        T::Reflect(b);
    }
    return *raw;
}

}  // namespace eng
