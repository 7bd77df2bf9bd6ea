// The generic side of kit objects as the host sees it: one handle per object
// however it comes back, connections, namespaces, selection, collections and
// documents with their information texts.
using System;
using System.Runtime.InteropServices;

namespace VantrelHost {

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "FbxObject_GetFbxManager___")] public static extern IntPtr FbxObject_GetFbxManager(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxObject_GetScene___")] public static extern IntPtr FbxObject_GetScene(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxObject_ConnectSrcObject__SWIG_1___")] public static extern int FbxObject_ConnectSrcObject(IntPtr self, IntPtr pObject);
    [DllImport(Lib, EntryPoint = P + "FbxObject_DisconnectSrcObject___")] public static extern int FbxObject_DisconnectSrcObject(IntPtr self, IntPtr pObject);
    [DllImport(Lib, EntryPoint = P + "FbxObject_IsConnectedSrcObject___")] public static extern int FbxObject_IsConnectedSrcObject(IntPtr self, IntPtr pObject);
    [DllImport(Lib, EntryPoint = P + "FbxObject_IsConnectedDstObject___")] public static extern int FbxObject_IsConnectedDstObject(IntPtr self, IntPtr pObject);
    [DllImport(Lib, EntryPoint = P + "FbxObject_GetSrcObjectCount___")] public static extern int FbxObject_GetSrcObjectCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxObject_GetSrcObject__SWIG_0___")] public static extern IntPtr FbxObject_GetSrcObject(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "FbxObject_GetDstObject__SWIG_1___")] public static extern IntPtr FbxObject_GetDstObject(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxObject_FindSrcObject__SWIG_1___")] public static extern IntPtr FbxObject_FindSrcObject(IntPtr self, string name);
    [DllImport(Lib, EntryPoint = P + "FbxObject_GetSelected___")] public static extern int FbxObject_GetSelected(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxObject_SetSelected___")] public static extern void FbxObject_SetSelected(IntPtr self, int selected);
    [DllImport(Lib, EntryPoint = P + "FbxObject_GetNameSpaceOnly___")] public static extern IntPtr FbxObject_GetNameSpaceOnly(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxObject_GetNameWithoutNameSpacePrefix___")] public static extern IntPtr FbxObject_GetNameWithoutNameSpacePrefix(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxObject_SetNameSpace___")] public static extern void FbxObject_SetNameSpace(IntPtr self, string nameSpace);
    [DllImport(Lib, EntryPoint = P + "FbxObject_StripPrefix___")] public static extern IntPtr FbxObject_StripPrefix(string name);

    [DllImport(Lib, EntryPoint = P + "FbxCollection_Create__SWIG_0___")] public static extern IntPtr FbxCollection_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxCollection_AddMember___")] public static extern int FbxCollection_AddMember(IntPtr self, IntPtr pMember);
    [DllImport(Lib, EntryPoint = P + "FbxCollection_IsMember___")] public static extern int FbxCollection_IsMember(IntPtr self, IntPtr pMember);
    [DllImport(Lib, EntryPoint = P + "FbxCollection_GetMemberCount___")] public static extern int FbxCollection_GetMemberCount(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxCollection_GetMember__SWIG_0___")] public static extern IntPtr FbxCollection_GetMember(IntPtr self, int index);

    [DllImport(Lib, EntryPoint = P + "FbxDocument_Create__SWIG_0___")] public static extern IntPtr FbxDocument_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxDocument_GetDocumentInfo___")] public static extern IntPtr FbxDocument_GetDocumentInfo(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxDocument_SetDocumentInfo___")] public static extern void FbxDocument_SetDocumentInfo(IntPtr self, IntPtr pSceneInfo);
    [DllImport(Lib, EntryPoint = P + "FbxDocumentInfo_Create__SWIG_0___")] public static extern IntPtr FbxDocumentInfo_Create(IntPtr pManager, string name);
    [DllImport(Lib, EntryPoint = P + "FbxDocumentInfo_mTitle_get___")] public static extern IntPtr FbxDocumentInfo_mTitle_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxDocumentInfo_mTitle_set___")] public static extern void FbxDocumentInfo_mTitle_set(IntPtr self, string title);
    [DllImport(Lib, EntryPoint = P + "FbxDocumentInfo_mAuthor_get___")] public static extern IntPtr FbxDocumentInfo_mAuthor_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxDocumentInfo_mAuthor_set___")] public static extern void FbxDocumentInfo_mAuthor_set(IntPtr self, string author);
}

static class Objects {
    [CheckGroup]
    static void OneHandlePerObject() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr parent = Host.Keep(Native.FbxObject_Create__SWIG_0(manager, "parent"));
        IntPtr child = Host.Keep(Native.FbxObject_Create__SWIG_0(manager, "child"));
        Check.Equal("connect a source", 1, Native.FbxObject_ConnectSrcObject(parent, child));
        Check.Equal("one source", 1, Native.FbxObject_GetSrcObjectCount(parent));
        Check.Equal("connected both ways", "1 1", Native.FbxObject_IsConnectedSrcObject(parent, child) + " " +
                                                   Native.FbxObject_IsConnectedDstObject(child, parent));

        // An object that comes back again comes back as the same handle, one
        // reference more each time; each return is released once.
        Check.Equal("the source is the same handle", child, Host.Keep(Native.FbxObject_GetSrcObject(parent, 0)));
        Check.Equal("found by name, the same handle", child, Host.Keep(Native.FbxObject_FindSrcObject(parent, "child")));
        Check.Equal("three references", 3, Host.RefCountOf(child));
        Check.Equal("the destination is the same handle", parent, Host.Keep(Native.FbxObject_GetDstObject(child)));
        Check.Equal("the owning manager is the same handle", manager, Host.Keep(Native.FbxObject_GetFbxManager(parent)));
        Check.Equal("no source past the end", IntPtr.Zero, Native.FbxObject_GetSrcObject(parent, 5));
        Check.Equal("no scene", IntPtr.Zero, Native.FbxObject_GetScene(parent));

        Check.Equal("disconnect", 1, Native.FbxObject_DisconnectSrcObject(parent, child));
        Check.Equal("no source left", 0, Native.FbxObject_GetSrcObjectCount(parent));

        Native.FbxObject_Destroy__SWIG_1(child);
        Check.Equal("all references of a destroyed object see it", IntPtr.Zero, Host.ObjectOf(child));
        Check.Equal("connecting a destroyed object", 0, Native.FbxObject_ConnectSrcObject(parent, child));
        Check.Reported("connecting a destroyed object reports", "Attempt to use destroyed FbxObject pObject");
        Check.Equal("connecting nothing", 0, Native.FbxObject_ConnectSrcObject(parent, IntPtr.Zero));
        Check.Reported("connecting nothing reports", "FbxObject is null", "pObject");
        Native.FbxManager_Destroy(manager);
    }

    [CheckGroup]
    static void NamesAndSelection() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr obj = Host.Keep(Native.FbxObject_Create__SWIG_0(manager, "rig:arm"));
        Check.Equal("namespace", "rig", Host.Text(Native.FbxObject_GetNameSpaceOnly(obj)));
        Check.Equal("name without namespace", "arm", Host.Text(Native.FbxObject_GetNameWithoutNameSpacePrefix(obj)));
        Native.FbxObject_SetNameSpace(obj, "body");
        Check.Equal("new namespace", "body:arm", Host.Text(Native.FbxObject_GetName(obj)));
        Native.FbxObject_SetNameSpace(obj, null);
        Check.Reported("a null namespace reports", "null string");
        Check.Equal("... and changes nothing", "body:arm", Host.Text(Native.FbxObject_GetName(obj)));
        Check.Equal("prefix stripped", "Cube", Host.Text(Native.FbxObject_StripPrefix("Model::Cube")));

        Check.Equal("not selected at first", 0, Native.FbxObject_GetSelected(obj));
        Native.FbxObject_SetSelected(obj, 1);
        Check.Equal("selected", 1, Native.FbxObject_GetSelected(obj));
        Native.FbxObject_SetSelected(obj, 0);
        Check.Equal("deselected", 0, Native.FbxObject_GetSelected(obj));
        Native.FbxManager_Destroy(manager);
    }

    [CheckGroup]
    static void CollectionsAndDocuments() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr collection = Host.Keep(Native.FbxCollection_Create(manager, "set"));
        IntPtr member = Host.Keep(Native.FbxObject_Create__SWIG_0(manager, "member"));
        Check.Equal("add a member", 1, Native.FbxCollection_AddMember(collection, member));
        Check.Equal("is a member", 1, Native.FbxCollection_IsMember(collection, member));
        Check.Equal("one member", 1, Native.FbxCollection_GetMemberCount(collection));
        Check.Equal("the member is the same handle", member, Host.Keep(Native.FbxCollection_GetMember(collection, 0)));

        IntPtr document = Host.Keep(Native.FbxDocument_Create(manager, "doc"));
        IntPtr info = Host.Keep(Native.FbxDocumentInfo_Create(manager, "info"));
        Native.FbxDocument_SetDocumentInfo(document, info);
        Check.Equal("the information is the same handle", info, Host.Keep(Native.FbxDocument_GetDocumentInfo(document)));
        const string title = "Grüße aus Köln";
        Native.FbxDocumentInfo_mTitle_set(info, title);
        Native.FbxDocumentInfo_mAuthor_set(info, "");
        Check.Equal("title round trip", title, Host.Text(Native.FbxDocumentInfo_mTitle_get(info)));
        Check.Equal("empty author", "", Host.Text(Native.FbxDocumentInfo_mAuthor_get(info)));
        Native.FbxDocumentInfo_mTitle_set(info, null);
        Check.Reported("a null title reports", "null string");
        Check.Equal("... and keeps the title", title, Host.Text(Native.FbxDocumentInfo_mTitle_get(info)));
        Native.FbxDocument_SetDocumentInfo(document, IntPtr.Zero);
        Check.Reported("no information reports", "FbxDocumentInfo is null", "pSceneInfo");
        Native.FbxManager_Destroy(manager);
    }
}

}  // namespace VantrelHost
