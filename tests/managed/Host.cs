// A managed host for Vantrel, bound the way generated bindings bind it: every
// export through DllImport by name, callbacks registered as delegates, texts
// back through the string callback, kit objects as handle addresses.
//
// Checks live in groups: a static method marked [CheckGroup] in any class of
// this program. Each group runs on its own; a failed check, an exception or an
// argument report that no check took fails the run.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;

namespace VantrelHost {

[AttributeUsage(AttributeTargets.Method)]
sealed class CheckGroupAttribute : Attribute {}

// One argument report: the callback that received it (1 null or destroyed
// argument, 2 index out of range), its message and its parameter name (null
// when the library passed none).
struct Report {
    public int Callback;
    public string Message;
    public string Param;

    public Report(int callback, string message, string param) {
        Callback = callback;
        Message = message;
        Param = param;
    }
    public override string ToString() {
        return string.Format("{{{0}, \"{1}\", {2}}}", Callback, Message, Param == null ? "null" : "\"" + Param + "\"");
    }
}

static partial class Native {
    public const string Lib = "Vantrel";
    public const string P = "CSharp_VantrelfFbx_";

    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void ExceptionDelegate(IntPtr message);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate void ArgumentDelegate(IntPtr message, IntPtr paramName);
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate IntPtr StringDelegate(IntPtr text);

    [DllImport(Lib)]
    public static extern void SWIGRegisterExceptionCallbacks_Globals(
        ExceptionDelegate c0, ExceptionDelegate c1, ExceptionDelegate c2, ExceptionDelegate c3,
        ExceptionDelegate c4, ExceptionDelegate c5, ExceptionDelegate c6, ExceptionDelegate c7,
        ExceptionDelegate c8, ExceptionDelegate c9, ExceptionDelegate c10);
    [DllImport(Lib)]
    public static extern void SWIGRegisterExceptionArgumentCallbacks_Globals(
        ArgumentDelegate c0, ArgumentDelegate c1, ArgumentDelegate c2);
    [DllImport(Lib)]
    public static extern void SWIGRegisterStringCallback_Globals(StringDelegate callback);
    [DllImport(Lib)]
    public static extern int CSharp_Globals_InitFbxAllocators();
    [DllImport(Lib)]
    public static extern void CSharp_Globals_Release_WeakPointerHandle(IntPtr handle);
}

// The library as this host sees it: callbacks, host strings, handles.
static class Host {
    // Delegates the library holds on to: kept reachable for the whole run so
    // the collector never frees the thunks the library calls.
    static readonly Native.ExceptionDelegate[] exceptionCallbacks = new Native.ExceptionDelegate[11];
    static readonly Native.ArgumentDelegate[] argumentCallbacks = new Native.ArgumentDelegate[3];
    static Native.StringDelegate stringCallback;

    static readonly List<Report> reports = new List<Report>();
    static readonly List<string> generalReports = new List<string>();
    static readonly List<IntPtr> kept = new List<IntPtr>();
    static readonly List<KeyValuePair<IntPtr, Action<IntPtr>>> owned = new List<KeyValuePair<IntPtr, Action<IntPtr>>>();
    static int openStrings;

    public static void Register() {
        for (int i = 0; i < exceptionCallbacks.Length; ++i) {
            int code = i;
            exceptionCallbacks[i] = message => generalReports.Add(code + ": " + Marshal.PtrToStringAnsi(message));
        }
        for (int i = 0; i < argumentCallbacks.Length; ++i) {
            int code = i;
            argumentCallbacks[i] = (message, param) => reports.Add(new Report(
                code, message == IntPtr.Zero ? "<null message>" : Marshal.PtrToStringAnsi(message),
                param == IntPtr.Zero ? null : Marshal.PtrToStringAnsi(param)));
        }
        stringCallback = NewHostString;
        Native.SWIGRegisterExceptionCallbacks_Globals(
            exceptionCallbacks[0], exceptionCallbacks[1], exceptionCallbacks[2], exceptionCallbacks[3],
            exceptionCallbacks[4], exceptionCallbacks[5], exceptionCallbacks[6], exceptionCallbacks[7],
            exceptionCallbacks[8], exceptionCallbacks[9], exceptionCallbacks[10]);
        Native.SWIGRegisterExceptionArgumentCallbacks_Globals(argumentCallbacks[0], argumentCallbacks[1], argumentCallbacks[2]);
        Native.SWIGRegisterStringCallback_Globals(stringCallback);
    }

    // The string callback: the library's 8-bit text becomes a managed string,
    // pinned in a GCHandle whose address is the host string reference.
    static IntPtr NewHostString(IntPtr text) {
        ++openStrings;
        return GCHandle.ToIntPtr(GCHandle.Alloc(Marshal.PtrToStringAnsi(text)));
    }

    // Takes a host string back from an export's result and frees its handle;
    // null stays null.
    public static string Text(IntPtr hostString) {
        if (hostString == IntPtr.Zero) return null;
        GCHandle handle = GCHandle.FromIntPtr(hostString);
        string text = (string)handle.Target;
        handle.Free();
        --openStrings;
        return text;
    }

    public static int OpenStrings { get { return openStrings; } }

    // Reports received since the last look, cleared.
    public static List<Report> TakeReports() {
        var taken = new List<Report>(reports);
        reports.Clear();
        return taken;
    }
    public static List<string> TakeGeneralReports() {
        var taken = new List<string>(generalReports);
        generalReports.Clear();
        return taken;
    }

    // A handle the current group owns one reference of; released when the
    // group ends, whatever became of its object.
    public static IntPtr Keep(IntPtr handle) {
        if (handle != IntPtr.Zero) kept.Add(handle);
        return handle;
    }
    // A value object the current group owns, freed with its "delete_" export
    // when the group ends.
    public static IntPtr Own(IntPtr value, Action<IntPtr> delete) {
        if (value != IntPtr.Zero) owned.Add(new KeyValuePair<IntPtr, Action<IntPtr>>(value, delete));
        return value;
    }
    public static void FreeOwned() {
        foreach (var value in owned) value.Value(value.Key);
        owned.Clear();
    }

    public static void ReleaseKept() {
        // Latest first: a handle returned twice is released twice.
        for (int i = kept.Count - 1; i >= 0; --i) Native.CSharp_Globals_Release_WeakPointerHandle(kept[i]);
        kept.Clear();
    }

    // The two fields of a handle as the library lays them out.
    public static IntPtr ObjectOf(IntPtr handle) { return Marshal.ReadIntPtr(handle, 0); }
    public static int RefCountOf(IntPtr handle) { return Marshal.ReadInt32(handle, IntPtr.Size); }

    public static int Bool(bool value) { return value ? 1 : 0; }
}

// Check results, one line each.
static class Check {
    static string group = "";
    public static int Passed, Failed;

    public static void BeginGroup(string name) { group = name; }

    public static bool True(string what, bool condition, string detail = null) {
        if (condition) {
            ++Passed;
            Console.WriteLine("PASS {0}: {1}", group, what);
        } else {
            ++Failed;
            Console.WriteLine("FAIL {0}: {1}{2}", group, what, detail == null ? "" : ": " + detail);
        }
        return condition;
    }

    public static bool Equal<T>(string what, T expected, T actual) {
        return True(what, EqualityComparer<T>.Default.Equals(expected, actual),
                    string.Format("expected {0}, got {1}", Show(expected), Show(actual)));
    }

    // Within the tolerance; a NaN matches only a NaN.
    static bool Close(double expected, double actual, double tolerance) {
        return double.IsNaN(expected) ? double.IsNaN(actual) : Math.Abs(expected - actual) <= tolerance;
    }

    public static bool Near(string what, double expected, double actual, double tolerance = 1e-9) {
        return True(what, Close(expected, actual, tolerance),
                    string.Format("expected {0:R}, got {1:R}", expected, actual));
    }

    public static bool Near(string what, double[] expected, double[] actual, double tolerance = 1e-9) {
        bool same = expected.Length == actual.Length;
        for (int i = 0; same && i < expected.Length; ++i) same = Close(expected[i], actual[i], tolerance);
        return True(what, same, string.Format("expected ({0}), got ({1})", string.Join(", ", expected.Select(d => d.ToString("R"))),
                                              string.Join(", ", actual.Select(d => d.ToString("R")))));
    }

    public static bool NotNull(string what, IntPtr pointer) { return True(what, pointer != IntPtr.Zero, "got null"); }

    // The argument reports since the last look are exactly these, in order.
    public static bool Reports(string what, params Report[] expected) {
        var actual = Host.TakeReports();
        bool same = actual.Count == expected.Length;
        for (int i = 0; same && i < expected.Length; ++i)
            same = actual[i].Callback == expected[i].Callback && actual[i].Message == expected[i].Message &&
                   actual[i].Param == expected[i].Param;
        return True(what, same, string.Format("expected [{0}], got [{1}]", string.Join(", ", expected),
                                              string.Join(", ", actual)));
    }

    // The one report a failed argument check makes: argument callback 1.
    public static bool Reported(string what, string message, string param = null) {
        return Reports(what, new Report(1, message, param));
    }

    static string Show<T>(T value) {
        if (value == null) return "null";
        if (value is string) return "\"" + value + "\"";
        return value.ToString();
    }
}

static class Program {
    static int Main(string[] args) {
        Corpus.Folder = args.Length > 0 ? args[0] : null;
        try {
            Host.Register();
            Check.BeginGroup("Start");
            Check.Equal("InitFbxAllocators answers 1", 1, Native.CSharp_Globals_InitFbxAllocators());
        } catch (Exception e) {
            Console.WriteLine("FAIL Start: cannot load and register Vantrel: {0}", e);
            return 1;
        }

        var groups = typeof(Program).Assembly.GetTypes()
                         .SelectMany(t => t.GetMethods(BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic))
                         .Where(m => m.GetCustomAttributes(typeof(CheckGroupAttribute), false).Length > 0)
                         .OrderBy(m => m.DeclaringType.Name + "." + m.Name, StringComparer.Ordinal);
        foreach (MethodInfo group in groups) RunGroup(group);

        Check.BeginGroup("End");
        Check.Equal("every host string was taken back", 0, Host.OpenStrings);
        GC.Collect();
        GC.WaitForPendingFinalizers();

        Console.WriteLine("{0} checks passed, {1} failed", Check.Passed, Check.Failed);
        Console.WriteLine(Check.Failed == 0 && Check.Passed > 0 ? "MANAGED HOST PASSED" : "MANAGED HOST FAILED");
        return Check.Failed == 0 && Check.Passed > 0 ? 0 : 1;
    }

    static void RunGroup(MethodInfo group) {
        Check.BeginGroup(group.DeclaringType.Name + "." + group.Name);
        try {
            group.Invoke(null, null);
        } catch (TargetInvocationException e) {
            Check.True("runs to the end", false, e.InnerException.ToString());
        } finally {
            Host.FreeOwned();
            Host.ReleaseKept();
        }
        var stray = Host.TakeReports();
        if (stray.Count > 0) Check.True("no argument report left unchecked", false, string.Join(", ", stray));
        var general = Host.TakeGeneralReports();
        if (general.Count > 0) Check.True("no general error callback called", false, string.Join(", ", general));
        // A collection between groups finds a delegate the library still
        // needs but the host let go of.
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }
}

// Where the real FBX files are, when the run was given the folder.
static class Corpus {
    public static string Folder;
}

}  // namespace VantrelHost
