import { boot } from "./boot";
import { openDocumentStore } from "../store/document_store";
import { openIpcDatabase } from "../store/ipc_database";
import { searchDocuments, searchFiles } from "../store/search_index";

void boot({
  openDatabase: async (invoke) => (await openIpcDatabase(invoke)).db,
  openDocumentStore,
  searchDocuments,
  searchFiles,
});
