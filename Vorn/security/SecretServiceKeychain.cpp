#include "SecretServiceKeychain.h"

#include <libsecret/secret.h>

namespace vorn::security {

namespace {

// Our items' schema: the service name finds an item, the account is kept beside it.
const SecretSchema* schema() {
    static const SecretSchema genericPassword = {
        "com.telvane.vorn.GenericPassword",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &genericPassword;
}

std::string take(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

struct Attributes {
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    ~Attributes() { g_hash_table_unref(table); }
};

// The items of `service`, every collection searched, none unlocked.
GList* search(SecretService* service, const std::string& name, std::string& error) {
    Attributes attributes;
    g_hash_table_insert(attributes.table, const_cast<char*>("service"), const_cast<char*>(name.c_str()));
    GError* failure = nullptr;
    GList* items = secret_service_search_sync(service, schema(), attributes.table, SECRET_SEARCH_ALL, nullptr, &failure);
    if (failure) error = take(failure);
    return items;
}

// Deletes every item of the list; false (with why) at the first the service refuses.
bool deleteEach(GList* items, std::string& error) {
    for (GList* i = items; i; i = i->next) {
        GError* failure = nullptr;
        if (!secret_item_delete_sync(SECRET_ITEM(i->data), nullptr, &failure)) {
            error = take(failure);
            return false;
        }
    }
    return true;
}

bool anyLocked(GList* items) {
    for (GList* i = items; i; i = i->next)
        if (secret_item_get_locked(SECRET_ITEM(i->data))) return true;
    return false;
}

}  // namespace

struct SecretServiceKeychain::Connection {
    SecretService* service = nullptr;
    ~Connection() {
        if (service) g_object_unref(service);
    }
    // The default collection (login), none when the service has none.
    SecretCollection* collection(std::string& error) const {
        GError* failure = nullptr;
        SecretCollection* found = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                   SECRET_COLLECTION_NONE, nullptr, &failure);
        if (failure) error = take(failure);
        return found;
    }
};

SecretServiceKeychain::SecretServiceKeychain() : connection_(std::make_unique<Connection>()) {
    GError* failure = nullptr;
    connection_->service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &failure);
    if (failure) error_ = take(failure);
}

SecretServiceKeychain::~SecretServiceKeychain() = default;

bool SecretServiceKeychain::available() const { return connection_->service != nullptr; }

Found SecretServiceKeychain::find(const std::string& name) {
    GList* items = search(connection_->service, name, error_);
    if (!items) return {error_.empty() ? Answer::missing : Answer::failed, "", ""};
    SecretItem* item = SECRET_ITEM(items->data);
    Found found{Answer::done, "", g_dbus_proxy_get_object_path(G_DBUS_PROXY(item))};
    if (secret_item_get_locked(item)) {
        found.answer = Answer::locked;
    } else {
        GError* failure = nullptr;
        if (!secret_item_load_secret_sync(item, nullptr, &failure)) {
            error_ = take(failure);
            found.answer = Answer::failed;
        } else if (SecretValue* value = secret_item_get_secret(item)) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            found.secret.assign(bytes, length);
            secret_value_unref(value);
        }
    }
    g_list_free_full(items, g_object_unref);
    return found;
}

bool SecretServiceKeychain::locked() {
    SecretCollection* collection = connection_->collection(error_);
    const bool locked = collection && secret_collection_get_locked(collection);
    if (collection) g_object_unref(collection);
    return locked;
}

Answer SecretServiceKeychain::add(const Item& item) {
    SecretCollection* collection = connection_->collection(error_);
    if (!collection) return error_.empty() ? Answer::noDefault : Answer::failed;
    Answer answer = Answer::done;
    GList* old = search(connection_->service, item.service, error_);
    if (secret_collection_get_locked(collection) || anyLocked(old)) answer = Answer::locked;
    else if (!deleteEach(old, error_)) answer = Answer::failed;
    g_list_free_full(old, g_object_unref);
    if (answer == Answer::done) {
        Attributes attributes;
        g_hash_table_insert(attributes.table, const_cast<char*>("service"), const_cast<char*>(item.service.c_str()));
        g_hash_table_insert(attributes.table, const_cast<char*>("account"), const_cast<char*>(item.account.c_str()));
        SecretValue* value = secret_value_new(item.secret.data(), gssize(item.secret.size()), "text/plain");
        GError* failure = nullptr;
        SecretItem* made = secret_item_create_sync(collection, schema(), attributes.table, item.service.c_str(), value,
                                                   SECRET_ITEM_CREATE_REPLACE, nullptr, &failure);
        secret_value_unref(value);
        if (made) g_object_unref(made);
        else {
            error_ = take(failure);
            answer = Answer::failed;
        }
    }
    g_object_unref(collection);
    return answer;
}

Answer SecretServiceKeychain::remove(const std::string& name) {
    GList* items = search(connection_->service, name, error_);
    if (!items) return error_.empty() ? Answer::missing : Answer::failed;
    const Answer answer = anyLocked(items) ? Answer::locked : deleteEach(items, error_) ? Answer::done : Answer::failed;
    g_list_free_full(items, g_object_unref);
    return answer;
}

Answer SecretServiceKeychain::lock(bool locked) {
    SecretCollection* collection = connection_->collection(error_);
    if (!collection) return error_.empty() ? Answer::noDefault : Answer::failed;
    if (bool(secret_collection_get_locked(collection)) == locked) {
        g_object_unref(collection);
        return Answer::done;
    }
    GList* objects = g_list_append(nullptr, collection);
    GError* failure = nullptr;
    // The count of objects whose state changed: none when the user dismissed the unlock prompt.
    const gint changed = locked ? secret_service_lock_sync(connection_->service, objects, nullptr, nullptr, &failure)
                                : secret_service_unlock_sync(connection_->service, objects, nullptr, nullptr, &failure);
    g_list_free(objects);
    g_object_unref(collection);
    if (failure) error_ = take(failure);
    if (changed > 0) return Answer::done;
    return locked ? Answer::failed : Answer::refused;
}

}  // namespace vorn::security
