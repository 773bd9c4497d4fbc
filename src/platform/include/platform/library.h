#pragma once
// Shared libraries loaded by full path, released when the object goes, and the functions and
// variables they export. Every name looked up in a loaded library is looked up here.
#include <string>
#include <type_traits>

namespace vx {

class Library {
public:
    Library() = default;
    ~Library() { release(); }
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The platform's file name of a library: "valid" -> "valid.dll" or "libvalid.so".
    static std::string file_name(const std::string& stem);

    // Loads the library file in 'folder' (never from a search path or the current directory).
    bool load(const std::string& folder, const std::string& file_name);
    // Loads the library file that sits in the program's own directory.
    bool load_from_program_directory(const std::string& file_name);
    // Loads a library of the operating system from the system's own folder (Windows), or by name.
    bool load_system(const std::string& file_name);
    // Refers to a library the process has loaded already, found by its file name. Never loads
    // one and takes no reference to it: it stays loaded only while whoever loaded it keeps it,
    // and releasing this object leaves it as it is.
    bool find_loaded(const std::string& file_name);

    bool loaded() const { return handle_ != nullptr; }
    void release();

    // The exported function 'name' as the function pointer type 'Fn'; null when the library has
    // no such export or nothing is loaded. Nothing checks that 'Fn' is the function's real type.
    template <typename Fn>
    Fn function(const char* name) const {
        static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>,
                      "a function is called through a pointer to a function type");
        // Every function pointer converts to another function pointer type and back unchanged.
        return reinterpret_cast<Fn>(procedure(name));
    }
    // The exported variable 'name' as a pointer to 'T'; null as above.
    template <typename T>
    T* variable(const char* name) const {
        return static_cast<T*>(symbol(name));
    }
    // The address of the export 'name', whatever it is; null as above.
    void* symbol(const char* name) const;

private:
    using Procedure = void (*)();
    Procedure procedure(const char* name) const;

    void* handle_ = nullptr;
    bool owned_ = false;  // loaded here, so released here
};

}  // namespace vx
