// The manager's IO side: versions through out-parameters, option paths that
// come back as host strings and go in again as texts, importers, and the
// progress director calling a host delegate with a host string.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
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

    [DllImport(Lib, EntryPoint = P + "FbxImporter_IsFBX___")] public static extern int FbxImporter_IsFBX(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxImporter_GetFileHeaderInfo___")] public static extern IntPtr FbxImporter_GetFileHeaderInfo(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxIOFileHeaderInfo_mFileVersion_get___")] public static extern int FbxIOFileHeaderInfo_mFileVersion_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxIOBase_GetStatus___")] public static extern IntPtr FbxIOBase_GetStatus(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxStatus_GetCode___")] public static extern int FbxStatus_GetCode(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxStatus_Error___")] public static extern int FbxStatus_Error(IntPtr self);

    [DllImport(Lib, EntryPoint = P + "FbxExporter_Create__SWIG_0___")] public static extern IntPtr FbxExporter_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxExporter__getCurrentWritableVersionsLength___")]
    public static extern int FbxExporter__getCurrentWritableVersionsLength(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxExporter__getCurrentWritableVersionByIndex___")]
    public static extern IntPtr FbxExporter__getCurrentWritableVersionByIndex(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxExporter_SetFileExportVersion___")] public static extern int FbxExporter_SetFileExportVersion(IntPtr self, string version);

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
        IntPtr status = Native.FbxIOBase_GetStatus(importer);
        Check.Equal("the status holds the failure", 1, Native.FbxStatus_Error(status));
        Check.True("with a reason", !string.IsNullOrEmpty(Host.Text(Native.FbxStatus_GetErrorString(status))));
        Native.FbxManager_Destroy(manager);
        // Messages name the class of the export, not of the object.
        int major, minor, revision;
        Native.FbxImporter_GetFileVersion(importer, out major, out minor, out revision);
        Check.Reported("an importer of a destroyed manager reports", "Attempt to use destroyed FbxImporter self");
        Native.FbxIOBase_Initialize(importer, missing, -1, IntPtr.Zero);
        Check.Reported("... as an IO object too", "Attempt to use destroyed FbxIOBase self");
    }

    // Files of each version family; their names state the version.
    static readonly string[] corpusFiles = {
        "a_cube_7500_ascii.fbx", "c_cube_7700_binary.fbx", "a_cube_big_endian_7100_binary.fbx",
        "a_cube_6100_binary.fbx", "a_cube_6100_ascii.fbx", "b_cube_anim_5800_ascii.fbx", "b_cube_5000_binary.fbx",
    };

    [CheckGroup]
    static void ImporterOnCorpusFiles() {
        if (!Check.True("corpus folder given", Corpus.Folder != null && Directory.Exists(Corpus.Folder), Corpus.Folder)) return;
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr settings = Host.Keep(Native.FbxIOSettings_Create(manager, "IOSRoot"));
        foreach (string name in corpusFiles) {
            string file = Path.Combine(Corpus.Folder, name);
            string stated = name.Split('_').First(part => part.Length == 4 && part.All(char.IsDigit));
            IntPtr importer = Host.Keep(Native.FbxImporter_Create(manager, ""));
            if (!Check.Equal(name + " opens", 1, Native.FbxIOBase_Initialize(importer, file, -1, settings))) {
                Console.WriteLine("     status: {0}", Host.Text(Native.FbxStatus_GetErrorString(Native.FbxIOBase_GetStatus(importer))));
                continue;
            }
            int major, minor, revision;
            Native.FbxImporter_GetFileVersion(importer, out major, out minor, out revision);
            Check.Equal(name + " version", stated[0] + "." + stated[1] + "." + stated.Substring(2).TrimStart('0').PadLeft(1, '0'),
                        major + "." + minor + "." + revision);
            Check.Equal(name + " is FBX", 1, Native.FbxImporter_IsFBX(importer));
            Check.Equal(name + " file name", file, Host.Text(Native.FbxIOBase_GetFileName(importer)));
        }
        Native.FbxManager_Destroy(manager);
    }

    [CheckGroup]
    static void ExporterVersions() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr settings = Host.Keep(Native.FbxIOSettings_Create(manager, "IOSRoot"));
        IntPtr registry = Native.FbxManager_GetIOPluginRegistry(manager);
        int binary = Native.FbxIOPluginRegistry_FindWriterIDByDescription(registry, "FBX binary (*.fbx)");
        Check.True("the FBX binary writer", binary >= 0, "got " + binary);
        Check.Equal("found in any letter case", binary, Native.FbxIOPluginRegistry_FindWriterIDByDescription(registry, "fbx BINARY (*.FBX)"));
        int fbx6 = Native.FbxIOPluginRegistry_FindWriterIDByDescription(registry, "FBX 6.0 binary (*.fbx)");
        Check.True("the FBX 6 binary writer", fbx6 >= 0 && fbx6 != binary, "got " + fbx6);

        string file = Path.Combine(Path.GetTempPath(), "vantrel-managed-" + Guid.NewGuid().ToString("N") + ".fbx");
        var expected = new[] {Tuple.Create(binary, 8, "FBX202000"), Tuple.Create(fbx6, 3, "FBX201000")};
        foreach (var c in expected) {
            IntPtr exporter = Host.Keep(Native.FbxExporter_Create(manager, ""));
            Check.Equal("exporter initialised for writer " + c.Item1, 1, Native.FbxIOBase_Initialize(exporter, file, c.Item1, settings));
            int count = Native.FbxExporter__getCurrentWritableVersionsLength(exporter);
            Check.Equal("writable versions of writer " + c.Item1, c.Item2, count);
            if (count > 0) Check.Equal("first writable version", c.Item3, Host.Text(Native.FbxExporter__getCurrentWritableVersionByIndex(exporter, 0)));
            Check.Equal("choosing the first version", 1, Native.FbxExporter_SetFileExportVersion(exporter, c.Item3));
        }
        IntPtr last = Host.Keep(Native.FbxExporter_Create(manager, ""));
        Check.Equal("choosing no version", 0, Native.FbxExporter_SetFileExportVersion(last, null));
        Check.Reported("choosing no version reports", "null string");
        Native.FbxManager_Destroy(manager);
        File.Delete(file);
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
