// Sidecar.dll as a COM server: its registration in the test prefix's registry, its class object
// and unloading, its exports and its resources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/wide.h"
#include "shell_support.h"

namespace vx::test {
namespace {

// The class key's path below HKCR, "CLSID\" followed by the class identifier text; the
// registration checks read every class value below it, and unregistration must remove it whole.
const std::wstring kClassKey = std::wstring(L"CLSID\\") + kClsidText;
// The machine-wide list of approved shell extensions; registration adds a value named by the class
// identifier here, and these tests create or delete the key itself to control that step.
constexpr wchar_t kApproved[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
// The parents that each get a context-menu handler key; expect_registered and expect_unregistered
// walk all of them, so a new parent in the script must be added here too.
constexpr const wchar_t* kHandlerParents[] = {L"*", L"AllFilesystemObjects", L"Directory",
                                              L"Folder", L"Drive"};

// Builds the handler path below one parent, e.g. "Directory" gives
// Directory\shellex\ContextMenuHandlers\Vaultrix.
std::wstring handler_key(const wchar_t* parent) {
    return std::wstring(parent) + L"\\shellex\\ContextMenuHandlers\\Vaultrix";
}

// Lowercases one character at a time with towlower, so a module path stored with different letter
// case still compares equal.
std::wstring lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

// Every check starts from an unregistered extension and leaves none behind.
class Registration : public ::testing::Test {
protected:
    // Stops the test if the register_server entry point is empty, reporting the library path
    // narrowed to 8-bit text.
    void SetUp() override {
        ASSERT_TRUE(sidecar.register_server) << "cannot load " << win32::narrow(sidecar_path());
        // A fresh prefix has an empty Approved key; keep it there for the other checks.
        HKEY k = nullptr;
        // RegCreateKeyExW also opens an existing key, so this ensures the Approved key is present
        // without disturbing its values; without it, registration returns E_ACCESSDENIED, as the
        // test further down shows.
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kApproved, 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &k, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(k);
        // Unregisters first so every check starts clean even if an earlier run left keys behind;
        // the result is ignored because there may be nothing to remove.
        sidecar.unregister_server();
    }
    // Unregisters again so no test leaves its registration for the next one.
    void TearDown() override { sidecar.unregister_server(); }

    // The keys and values the registry script lists, read back one by one.
    void expect_registered() {
        // The class key's default value is its display name.
        EXPECT_EQ(string_value(HKEY_CLASSES_ROOT, kClassKey, L""), L"CryptShell Class");
        const std::wstring server = kClassKey + L"\\InprocServer32";
        auto module = string_value(HKEY_CLASSES_ROOT, server, L"");
        ASSERT_TRUE(module);
        // Both sides are lowercased, so only the path's text matters, not its letter case.
        EXPECT_EQ(lower(*module), lower(sidecar_path()));
        EXPECT_EQ(string_value(HKEY_CLASSES_ROOT, server, L"ThreadingModel"), L"Apartment");
        // The same library identifier that the type library test compares against its loaded
        // attributes.
        EXPECT_EQ(string_value(HKEY_CLASSES_ROOT, kClassKey + L"\\TypeLib", L""),
                  L"{E0720B87-22F6-43F2-9C2F-7AE990DB771C}");
        EXPECT_EQ(string_value(HKEY_CLASSES_ROOT, kClassKey + L"\\Version", L""), L"1.0");
        // Every parent's handler key must hold the class identifier text as its default value; the
        // parent is streamed on failure to name the one that differs.
        for (const wchar_t* parent : kHandlerParents)
            EXPECT_EQ(string_value(HKEY_CLASSES_ROOT, handler_key(parent), L""), kClsidText)
                << parent;
        // HKCR is the machine's classes here.
        EXPECT_TRUE(key_exists(HKEY_LOCAL_MACHINE, L"Software\\Classes\\" + kClassKey));

        HKEY k = nullptr;
        // Read with the raw API because the type and the stored byte count are checked, which
        // string_value does not give.
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kApproved, 0, KEY_READ, &k), ERROR_SUCCESS);
        wchar_t data[64] = {};
        // bytes goes in as the buffer's size, 64 wide characters or 128 bytes, and comes back as
        // the size actually stored.
        DWORD type = 0, bytes = sizeof data;
        EXPECT_EQ(
            RegQueryValueExW(k, kClsidText, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes),
            ERROR_SUCCESS);
        RegCloseKey(k);
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(bytes, 18u);  // "Vaultrix" and its terminating zero
        EXPECT_STREQ(data, L"Vaultrix");
    }

    // The approval is only checked when the Approved key still opens, because one test deletes
    // that key before unregistering.
    void expect_unregistered() {
        EXPECT_FALSE(key_exists(HKEY_CLASSES_ROOT, kClassKey));
        for (const wchar_t* parent : kHandlerParents) {
            EXPECT_FALSE(key_exists(HKEY_CLASSES_ROOT, handler_key(parent))) << parent;
        }
        HKEY k = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kApproved, 0, KEY_READ, &k) == ERROR_SUCCESS) {
            // With null type and data pointers the call only asks whether the value exists; any
            // result but ERROR_SUCCESS counts as absent.
            EXPECT_NE(RegQueryValueExW(k, kClsidText, nullptr, nullptr, nullptr, nullptr),
                      ERROR_SUCCESS);
            RegCloseKey(k);
        }
    }

    Sidecar sidecar;
};

TEST_F(Registration, WritesTheScriptsKeysAndTheApproval) {
    ASSERT_EQ(sidecar.register_server(), S_OK);
    expect_registered();
}

TEST_F(Registration, RegisteringAgainReplacesTheRemovableKeysWhole) {
    ASSERT_EQ(sidecar.register_server(), S_OK);
    // Left-overs below the keys that registration replaces go with them.
    ASSERT_TRUE(set_string(HKEY_CLASSES_ROOT, kClassKey + L"\\Stale", L"", L"x"));
    // A foreign value in the "*" handler key, which re-registration should sweep away with the
    // key.
    ASSERT_TRUE(set_string(HKEY_CLASSES_ROOT, handler_key(L"*"), L"Stale", L"x"));
    // Points the server at another path, so the following expect_registered proves re-registration
    // rewrites it to the real module.
    ASSERT_TRUE(set_string(HKEY_CLASSES_ROOT, kClassKey + L"\\InprocServer32", L"",
                           L"C:\\elsewhere\\Sidecar.dll"));
    ASSERT_EQ(sidecar.register_server(), S_OK);
    expect_registered();
    // The stale subkey and value are gone, so these keys are deleted and recreated rather than
    // merged.
    EXPECT_FALSE(key_exists(HKEY_CLASSES_ROOT, kClassKey + L"\\Stale"));
    EXPECT_FALSE(string_value(HKEY_CLASSES_ROOT, handler_key(L"*"), L"Stale"));
}

TEST_F(Registration, UnregisteringKeepsTheSharedKeys) {
    ASSERT_EQ(sidecar.register_server(), S_OK);
    // Another extension's handler beside ours.
    const std::wstring other = L"*\\shellex\\ContextMenuHandlers\\VaultrixTestOther";
    ASSERT_TRUE(
        set_string(HKEY_CLASSES_ROOT, other, L"", L"{00000000-0000-0000-0000-000000000001}"));

    EXPECT_EQ(sidecar.unregister_server(), S_OK);
    expect_unregistered();
    // CLSID and each parent's ContextMenuHandlers key survive unregistration because other
    // extensions share them.
    EXPECT_TRUE(key_exists(HKEY_CLASSES_ROOT, L"CLSID"));
    for (const wchar_t* parent : kHandlerParents) {
        EXPECT_TRUE(
            key_exists(HKEY_CLASSES_ROOT, std::wstring(parent) + L"\\shellex\\ContextMenuHandlers"))
            << parent;
    }
    // The neighbouring handler survives as well: only our own handler key goes.
    EXPECT_TRUE(key_exists(HKEY_CLASSES_ROOT, other));
    EXPECT_TRUE(key_exists(HKEY_LOCAL_MACHINE, kApproved));
    // The test removes the foreign key itself, because TearDown only unregisters.
    delete_tree(HKEY_CLASSES_ROOT, other);

    // Nothing left to remove is no failure.
    EXPECT_EQ(sidecar.unregister_server(), S_OK);
}

TEST_F(Registration, WithoutTheApprovedListNothingIsRegistered) {
    // Removes the whole Approved key to see registration refuse.
    delete_tree(HKEY_LOCAL_MACHINE, kApproved);
    const HRESULT registered = sidecar.register_server();
    // Unregistration does not need the list either.
    const HRESULT unregistered = sidecar.unregister_server();
    // The key is recreated before any expectation so the tests after this one find it again.
    HKEY k = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kApproved, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    RegCloseKey(k);

    EXPECT_EQ(registered, E_ACCESSDENIED);
    EXPECT_EQ(unregistered, S_OK);
    expect_unregistered();
}

// regsvr32 as an installer runs it: Wine's own, the 64-bit one in system32.
DWORD regsvr32(const std::wstring& options) {
    // The system directory gives the regsvr32 beside the system's own libraries.
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring program = std::wstring(system) + L"\\regsvr32.exe";
    // The command line repeats the program name as its first word and quotes the path in case it
    // holds spaces; the wait is capped at 60000 ms and the result is compared with 0 as success.
    return run_and_wait(program, L"regsvr32 " + options + L" \"" + sidecar_path() + L"\"", 60000);
}

TEST_F(Registration, Regsvr32RegistersAndUnregisters) {
    // /s suppresses dialogs; /u below selects unregistration.
    ASSERT_EQ(regsvr32(L"/s"), 0u);
    expect_registered();
    ASSERT_EQ(regsvr32(L"/u /s"), 0u);
    expect_unregistered();
}

// --- The class object ---

TEST(ClassObject, AnswersOnlyForItsClass) {
    Sidecar sidecar;
    ASSERT_TRUE(sidecar.get_class_object);
    // Preset to a non-null value so the test can see the refusal clear it.
    void* out = reinterpret_cast<void*>(1);
    const CLSID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(sidecar.get_class_object(other, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    // A null output pointer is refused with E_POINTER.
    EXPECT_EQ(sidecar.get_class_object(kClsid, IID_IClassFactory, nullptr), E_POINTER);

    Com<IClassFactory> factory;
    ASSERT_EQ(sidecar.get_class_object(kClsid, IID_IClassFactory, factory.out()), S_OK);
    Com<IUnknown> same;
    EXPECT_EQ(factory->QueryInterface(IID_IUnknown, same.out()), S_OK);
    Com<IUnknown> none;
    // The factory does not answer for the object's interfaces, only its own.
    EXPECT_EQ(factory->QueryInterface(IID_IShellExtInit, none.out()), E_NOINTERFACE);
}

TEST(ClassObject, CreateInstanceChecksItsArguments) {
    // Initializes COM on this thread, which creating objects needs.
    Apartment apartment;
    Sidecar sidecar;
    ASSERT_TRUE(sidecar.get_class_object);
    Com<IClassFactory> factory;
    ASSERT_EQ(sidecar.get_class_object(kClsid, IID_IClassFactory, factory.out()), S_OK);

    // A null output pointer is refused before the interface is looked at.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IShellExtInit, nullptr), E_POINTER);
    void* out = reinterpret_cast<void*>(1);
    // Passing an outer unknown asks for aggregation, which is refused, with the output cleared.
    EXPECT_EQ(factory->CreateInstance(factory.get(), IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void*>(1);
    // Asking an object for the factory interface fails with E_NOINTERFACE and clears the output.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // Dropping the factory leaves only objects to be counted by can_unload_now.
    factory.reset();
    // The object refused for want of that interface is gone again.
    EXPECT_EQ(sidecar.can_unload_now(), S_OK);
}

TEST(ClassObject, AnObjectAnswersItsFiveInterfacesAsOne) {
    Apartment apartment;
    Sidecar sidecar;
    Com<IClassFactory> factory;
    ASSERT_EQ(sidecar.get_class_object(kClsid, IID_IClassFactory, factory.out()), S_OK);
    Com<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.out()), S_OK);
    // For each interface, asking it back for IUnknown must yield the very pointer created, so all
    // of them share one identity.
    for (const IID* iid :
         {&IID_IShellExtInit, &IID_IContextMenu, &IID_IContextMenu2, &IID_IContextMenu3}) {
        Com<IUnknown> i;
        ASSERT_EQ(object->QueryInterface(*iid, i.out()), S_OK);
        Com<IUnknown> identity;
        ASSERT_EQ(i->QueryInterface(IID_IUnknown, identity.out()), S_OK);
        EXPECT_EQ(identity.get(), object.get());
    }
    Com<IUnknown> none;
    // An interface the object lacks yields E_NOINTERFACE and leaves the output null.
    EXPECT_EQ(object->QueryInterface(IID_IDataObject, none.out()), E_NOINTERFACE);
    EXPECT_EQ(none.get(), nullptr);
}

TEST(ClassObject, UnloadsOnlyWhenNothingHoldsIt) {
    Apartment apartment;
    Sidecar sidecar;
    ASSERT_TRUE(sidecar.can_unload_now);
    // Nothing is held yet, so the library may unload.
    EXPECT_EQ(sidecar.can_unload_now(), S_OK);

    Com<IClassFactory> factory;
    ASSERT_EQ(sidecar.get_class_object(kClsid, IID_IClassFactory, factory.out()), S_OK);
    EXPECT_EQ(sidecar.can_unload_now(), S_FALSE);  // an outside reference to the class object

    Com<IContextMenu> menu;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, menu.out()), S_OK);
    factory.reset();
    EXPECT_EQ(sidecar.can_unload_now(), S_FALSE);  // a live object
    menu.reset();
    EXPECT_EQ(sidecar.can_unload_now(), S_OK);

    // LockServer(TRUE) keeps the library loaded after every reference is released.
    ASSERT_EQ(sidecar.get_class_object(kClsid, IID_IClassFactory, factory.out()), S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.reset();
    EXPECT_EQ(sidecar.can_unload_now(), S_FALSE);  // locked
    ASSERT_EQ(sidecar.get_class_object(kClsid, IID_IClassFactory, factory.out()), S_OK);
    // A later, separate factory undoes the lock, so the lock count belongs to the library, not to
    // one factory.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.reset();
    EXPECT_EQ(sidecar.can_unload_now(), S_OK);
}

// --- The library file ---

TEST(Library, ExportsTheFourEntryPointsOnly) {
    Sidecar sidecar;
    ASSERT_TRUE(sidecar.module);
    // Walks the loaded image's headers: e_lfanew leads to the NT headers, whose export directory
    // lists the name offsets.
    auto* base = reinterpret_cast<const BYTE*>(sidecar.module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::string> got;
    // Export names are stored in sorted order, which is why the expected list below is
    // alphabetical.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        got.emplace_back(reinterpret_cast<const char*>(base + names[i]));
    // The function count also excludes any export by ordinal only.
    EXPECT_EQ(exports->NumberOfFunctions, 4u);
    EXPECT_EQ(got, (std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                             "DllRegisterServer", "DllUnregisterServer"}));
}

// The library's resources, read as data.
class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        // Loaded as a data file, the library is mapped for reading resources without its entry
        // point running.
        module = LoadLibraryExW(sidecar_path().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_TRUE(module);
    }
    void TearDown() override {
        if (module) FreeLibrary(module);
    }
    // An empty string is returned for a missing resource, so the comparisons fail instead of
    // dereferencing null.
    std::string resource(const wchar_t* type, const wchar_t* name) {
        HRSRC r = FindResourceW(module, name, type);
        if (!r) return std::string();
        HGLOBAL g = LoadResource(module, r);
        return std::string(static_cast<const char*>(LockResource(g)), SizeofResource(module, r));
    }
    HMODULE module = nullptr;
};

TEST_F(Resources, NameIconAndRegistryScripts) {
    wchar_t name[32] = {};
    // LoadStringW returns the number of characters copied, 7 for "Sidecar".
    EXPECT_EQ(LoadStringW(module, 100, name, 32), 7);
    EXPECT_STREQ(name, L"Sidecar");

    // The icon group: 256, 48, 32 and 16 pixels, 32 bits per pixel each.
    const std::string group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(204));
    // The group is a 6-byte header, with the image count little-endian at offset 4, followed by
    // 14-byte entries: four images make 62 bytes.
    ASSERT_GE(group.size(), 6u);
    const auto* p = reinterpret_cast<const BYTE*>(group.data());
    const int count = p[4] | (p[5] << 8);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<int> sizes;
    for (int i = 0; i < count; ++i) {
        const BYTE* e = p + 6 + 14 * i;
        // An entry's first byte is its width, where 0 stands for 256.
        sizes.push_back(e[0] == 0 ? 256 : e[0]);
        // Bytes 6 and 7 of an entry hold its bit count.
        EXPECT_EQ(e[6] | (e[7] << 8), 32) << "bits of image " << i;
    }
    EXPECT_EQ(sizes, (std::vector<int>{256, 48, 32, 16}));

    const std::string script = resource(L"REGISTRY", MAKEINTRESOURCEW(106));
    EXPECT_NE(script.find("{024B4F1A-7A3C-491D-95B8-85FA10EB4E3A}"), std::string::npos);
    // Both registry script resources must be byte-for-byte identical.
    EXPECT_EQ(resource(L"REGISTRY", MAKEINTRESOURCEW(101)), script);
}

TEST_F(Resources, VersionAndManifest) {
    const std::string version = resource(RT_VERSION, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(version.empty());
    // VerQueryValueW gets a separate mutable copy of the resource bytes rather than the string's
    // own data.
    std::vector<char> copy(version.begin(), version.end());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueW(copy.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    // The high word is the major part and the low word the minor part, so 0x00010000 with 0 below
    // reads as 1.0.0.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    for (const wchar_t* key : {L"\\StringFileInfo\\040904B0\\InternalName",
                               L"\\StringFileInfo\\040904B0\\OriginalFilename"}) {
        wchar_t* text = nullptr;
        ASSERT_TRUE(VerQueryValueW(copy.data(), key, reinterpret_cast<void**>(&text), &size))
            << key;
        EXPECT_STREQ(text, L"Sidecar.dll");
    }

    // The manifest must ask to run at the caller's level without UI access.
    const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(2));
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos) << manifest;
}

#ifdef VX_SIDECAR_TYPELIB
// Built only when VX_SIDECAR_TYPELIB is defined.
TEST(Library, TypeLibraryHoldsTheClassAndItsInterface) {
    Com<ITypeLib> library;
    // REGKIND_NONE loads the type library from the module without registering it.
    ASSERT_EQ(LoadTypeLibEx(sidecar_path().c_str(), REGKIND_NONE,
                            reinterpret_cast<ITypeLib**>(library.out())),
              S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attr), S_OK);
    const GUID libid = {
        0xE0720B87, 0x22F6, 0x43F2, {0x9C, 0x2F, 0x7A, 0xE9, 0x90, 0xDB, 0x77, 0x1C}};
    EXPECT_TRUE(IsEqualGUID(attr->guid, libid));
    EXPECT_EQ(attr->wMajorVerNum, 1);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    library->ReleaseTLibAttr(attr);

    BSTR name = nullptr;
    // Index -1 asks for the library's own name.
    ASSERT_EQ(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_STREQ(name, L"SidecarLib");
    SysFreeString(name);

    Com<ITypeInfo> coclass;
    ASSERT_EQ(library->GetTypeInfoOfGuid(kClsid, reinterpret_cast<ITypeInfo**>(coclass.out())),
              S_OK);
    TYPEATTR* type = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, TKIND_COCLASS);
    // The coclass implements exactly one interface, found at index 0 below.
    EXPECT_EQ(type->cImplTypes, 1);
    coclass->ReleaseTypeAttr(type);
    ASSERT_EQ(coclass->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_STREQ(name, L"CryptShell");
    SysFreeString(name);

    HREFTYPE ref = 0;
    ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &ref), S_OK);
    Com<ITypeInfo> iface;
    ASSERT_EQ(coclass->GetRefTypeInfo(ref, reinterpret_cast<ITypeInfo**>(iface.out())), S_OK);
    ASSERT_EQ(iface->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_STREQ(name, L"ICryptShell");
    SysFreeString(name);
}
#endif

}  // namespace
}  // namespace vx::test
