// The manager's IO side: versions through out-parameters, option paths that
// come back as host strings and go in again as texts, importers, and the
// progress director calling a host delegate with a host string.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;

namespace VantrelHost {

static partial class Native {
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate int ProgressDelegate(float percentage, IntPtr status);

    [DllImport(Lib, EntryPoint = P + "FbxManager_GetVersion__SWIG_0___")] public static extern IntPtr FbxManager_GetVersion(int full);
    [DllImport(Lib, EntryPoint = P + "FbxManager_GetVersion__SWIG_1___")] public static extern IntPtr FbxManager_GetVersion();
    [DllImport(Lib, EntryPoint = P + "FbxManager_GetFileFormatVersion___")]
    public static extern void FbxManager_GetFileFormatVersion(out int major, out int minor, out int revision);
    [DllImport(Lib, EntryPoint = P + "FbxManager_GetIOSettings___")] public static extern IntPtr FbxManager_GetIOSettings(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxManager_SetIOSettings___")] public static extern void FbxManager_SetIOSettings(IntPtr self, IntPtr pIOSettings);
    [DllImport(Lib, EntryPoint = P + "FbxManager_GetIOPluginRegistry___")] public static extern IntPtr FbxManager_GetIOPluginRegistry(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxIOPluginRegistry_FindWriterIDByDescription___")]
    public static extern int FbxIOPluginRegistry_FindWriterIDByDescription(IntPtr self, string pDesc);

    [DllImport(Lib, EntryPoint = P + "IMP_FBX_MATERIAL_get___")] public static extern IntPtr IMP_FBX_MATERIAL_get();
    [DllImport(Lib, EntryPoint = P + "EXP_FBX_EMBEDDED_get___")] public static extern IntPtr EXP_FBX_EMBEDDED_get();
    [DllImport(Lib, EntryPoint = P + "FbxIOSettings_Create__SWIG_0___")] public static extern IntPtr FbxIOSettings_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxIOSettings_SetBoolProp___")] public static extern void FbxIOSettings_SetBoolProp(IntPtr self, string pName, int value);

    [DllImport(Lib, EntryPoint = P + "FbxImporter_Create__SWIG_0___")] public static extern IntPtr FbxImporter_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxIOBase_Initialize__SWIG_0___")]
    public static extern int FbxIOBase_Initialize(IntPtr self, string fileName, int fileFormat, IntPtr pIOSettings);
    [DllImport(Lib, EntryPoint = P + "FbxIOBase_GetFileName___")] public static extern IntPtr FbxIOBase_GetFileName(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxImporter_GetFileVersion___")]
    public static extern void FbxImporter_GetFileVersion(IntPtr self, out int major, out int minor, out int revision);
    [DllImport(Lib, EntryPoint = P + "FbxImporter_SetFbxSharpProgressCallback___")]
    public static extern void FbxImporter_SetFbxSharpProgressCallback(IntPtr self, IntPtr callback);

    [DllImport(Lib, EntryPoint = P + "new_FbxSharpProgressCallback___")] public static extern IntPtr new_FbxSharpProgressCallback();
    [DllImport(Lib, EntryPoint = P + "FbxSharpProgressCallback_director_connect___")]
    public static extern void FbxSharpProgressCallback_director_connect(IntPtr self, ProgressDelegate callback);
    [DllImport(Lib, EntryPoint = P + "FbxSharpProgressCallback_Progress___")]
    public static extern int FbxSharpProgressCallback_Progress(IntPtr self, float percentage, string status);
    [DllImport(Lib, EntryPoint = P + "delete_FbxSharpProgressCallback___")] public static extern void delete_FbxSharpProgressCallback(IntPtr self);
}

static class Io {
    [CheckGroup]
    static void Versions() {
        Check.Equal("long kit version", "2020.0.1 Release (a950256aa)", Host.Text(Native.FbxManager_GetVersion(1)));
        Check.Equal("short kit version", "2020.0.1", Host.Text(Native.FbxManager_GetVersion(0)));
        Check.Equal("default is the long one", "2020.0.1 Release (a950256aa)", Host.Text(Native.FbxManager_GetVersion()));
        int major, minor, revision;
        Native.FbxManager_GetFileFormatVersion(out major, out minor, out revision);
        Check.Equal("file format version", "7.7.0", major + "." + minor + "." + revision);
    }

    [CheckGroup]
    static void SettingsAndRegistry() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr settings = Host.Keep(Native.FbxIOSettings_Create(manager, "IOSRoot"));
        Native.FbxManager_SetIOSettings(manager, settings);
        Check.Equal("the manager's settings are the same handle", settings, Host.Keep(Native.FbxManager_GetIOSettings(manager)));

        string path = Host.Text(Native.IMP_FBX_MATERIAL_get());
        Check.Equal("option path", "Import|AdvOptGrp|FileFormat|Fbx|Material", path);
        Native.FbxIOSettings_SetBoolProp(settings, path, 0);
        Native.FbxIOSettings_SetBoolProp(settings, "No|Such|Option", 1);
        Check.Reports("setting options reports nothing");
        Native.FbxIOSettings_SetBoolProp(settings, null, 1);
        Check.Reported("a null option path reports", "char is null", "pName");

        IntPtr registry = Native.FbxManager_GetIOPluginRegistry(manager);
        Check.NotNull("the registry's address", registry);
        Check.Equal("no writer of that description", -1, Native.FbxIOPluginRegistry_FindWriterIDByDescription(registry, "Nothing (*.none)"));
        Check.Equal("a null description", 0, Native.FbxIOPluginRegistry_FindWriterIDByDescription(registry, null));
        Check.Reported("a null description reports", "char is null", "pDesc");
        Native.FbxManager_Destroy(manager);
    }

    [CheckGroup]
    static void ImporterWithoutFile() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr importer = Host.Keep(Native.FbxImporter_Create(manager, "importer"));
        string missing = Path.Combine(Path.GetTempPath(), "no-such-folder-" + Guid.NewGuid().ToString("N"), "none.fbx");
        Check.Equal("initialising on a missing file fails", 0, Native.FbxIOBase_Initialize(importer, missing, -1, IntPtr.Zero));
        Check.Reports("a failed initialisation reports through the status only");
        Native.FbxManager_Destroy(manager);
        // Messages name the class of the export, not of the object.
        int major, minor, revision;
        Native.FbxImporter_GetFileVersion(importer, out major, out minor, out revision);
        Check.Reported("an importer of a destroyed manager reports", "Attempt to use destroyed FbxImporter self");
        Native.FbxIOBase_Initialize(importer, missing, -1, IntPtr.Zero);
        Check.Reported("... as an IO object too", "Attempt to use destroyed FbxIOBase self");
    }

    static readonly List<string> progressReports = new List<string>();
    static int progressAnswer;
    // Held by the library once connected: kept for the whole run.
    static readonly Native.ProgressDelegate progress = (percentage, status) => {
        progressReports.Add(percentage.ToString("R") + " " + Host.Text(status));
        return progressAnswer;
    };

    [CheckGroup]
    static void ProgressDirector() {
        IntPtr director = Host.Own(Native.new_FbxSharpProgressCallback(), Native.delete_FbxSharpProgressCallback);
        Check.NotNull("a director", director);
        Native.FbxSharpProgressCallback_director_connect(director, progress);
        progressAnswer = 7;
        Check.Equal("any nonzero answer goes on", 1, Native.FbxSharpProgressCallback_Progress(director, 42.5f, "Reading"));
        progressAnswer = 0;
        Check.Equal("zero stops", 0, Native.FbxSharpProgressCallback_Progress(director, 100f, "Done"));
        Check.Equal("the host got each report", "42.5 Reading|100 Done", string.Join("|", progressReports));
        Native.FbxSharpProgressCallback_director_connect(IntPtr.Zero, progress);
        Check.Reports("connecting nothing does nothing");
        Check.Equal("progress of nothing", 0, Native.FbxSharpProgressCallback_Progress(IntPtr.Zero, 1f, "x"));
        Check.Reported("progress of nothing reports", "'this' is null (FbxSharpProgressCallback)", "this");
        Native.delete_FbxSharpProgressCallback(IntPtr.Zero);
        Check.Reported("deleting nothing reports", "'this' is null (FbxSharpProgressCallback)", "this");
    }
}

}  // namespace VantrelHost
