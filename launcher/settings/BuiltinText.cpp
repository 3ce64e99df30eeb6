/*
 * Looks up the launcher's fixed texts, which need no downloaded configuration, by text number and
 * language. A two-dimensional table holds one row per BuiltinTextId, in the enum's numeric order,
 * and one column per selectable language. BuiltinText picks the row from the id's number and the
 * column from the language entry's index. Any language past the filled columns falls back to the
 * English column, and a number past the table gives the empty text.
 */
#include "launcher/settings/BuiltinText.h"

namespace kv {

namespace {

// Columns: English, German, French, Brazilian Portuguese; the other rows of
// the language table are not selectable and have no texts.
constexpr uint32_t kFilledLanguages = 4;

// Row n must hold the texts of BuiltinTextId n, and each row must fill all four columns in the
// order of the language table's rows 0 to 3; a row or column left out is zero-initialized, so its
// entries would be null pointers rather than text. Texts 23 and 24 are printf-style templates: 23
// takes one string, the link target, and 24 takes two, the installed version and then the new one,
// so every translation must keep the same number and order of "%s". An embedded "\n" breaks a text
// into lines.
constexpr const char* kTexts[kBuiltinTextCount][kFilledLanguages] = {
    // 0: BuiltinTextId::NoGraphicsCard
    {"Error: Unable to find compatible graphics card. A graphics card with support for DirectX 9 and OpenGL 2.0 is "
     "required.",
     "Fehler: Keine kompatible Grafikkarte gefunden. Eine Grafikkarte, die DirectX 9 und OpenGL 2.0 unterstützt, wird "
     "benötigt.",
     "Erreur - Carte graphique compatible introuvable. Une carte graphique compatible avec DirectX 9 et OpenGL 2.0 est "
     "requise.",
     "Erro: Não foi possível encontrar uma placa de vídeo compatível. É necessária uma placa de vídeo com suporte para "
     "DirectX 9 e OpenGL 2.0."},
    // 1: BuiltinTextId::InstallingUpdate
    {"Installing Kelvane Launcher update", "Das Update des Kelvane-Launchers wird installiert",
     "Installation de la mise à jour du client", "Instalando atualização do Aplicativo do Kelvane"},
    // 2: BuiltinTextId::DownloadingUpdate
    {"Downloading Kelvane Launcher update", "Das Update des Kelvane-Launchers wird heruntergeladen",
     "Téléchargement de la mise à jour du client", "Baixando atualização do Aplicativo do Kelvane"},
    // 3: BuiltinTextId::KeepConsoleOpen
    {"Always keep game console open after\nclient exit instead of just after an error",
     "Spielkonsole nach einer Clientschließung immer offen lassen, anstatt nur nach einem Fehler",
     "Permet de garder la console de jeu ouverte à la\nfermeture du client ainsi qu'après une erreur",
     "Sempre manter o console aberto após fechar o cliente em vez de apenas após um erro"},
    // 4: BuiltinTextId::PromptGraphicsMode
    {"Prompt for graphics mode change on error", "Änderung des Grafikmodus nach Fehlern vorschlagen",
     "Afficher la configuration des graphismes lors d'une erreur",
     "Exibir opção de alteração de modo gráfico após um erro"},
    // 5: BuiltinTextId::WaitForFolderMoves
    {"Please wait for previous folder location changes to finish.",
     "Bitte warten Sie, bis die Änderungen am vorherigen Ordner geändert wurden.",
     "Veuillez attendre les modifications de l'emplacement du dossier précédent pour terminer.",
     "Aguarde as alterações da localização da pasta anterior para concluir."},
    // 6: BuiltinTextId::AskBeforeQuitting
    {"Ask before quitting when logged into game", "Vor dem Schließen fragen, wenn man im Spiel eingeloggt ist",
     "Afficher un message de confirmation à la fermeture du client lorsque vous êtes connecté",
     "Confirmar antes de sair quando estiver no jogo"},
    // 7: BuiltinTextId::Options
    {"Options", "Optionen", "Options", "Opções"},
    // 8: BuiltinTextId::Defaults
    {"Defaults", "Standardeinstellungen", "Défaut", "Padrões"},
    // 9: BuiltinTextId::MoveDataToNewFolders
    {"Move data to new folders\n(This is only applicable when client is loaded)",
     "Daten in neue Ordner übertragen\n(Nur zutreffend, wenn Client geladen ist)",
     "Déplacer les données vers les nouveaux dossiers\n(Option uniquement utilisable après chargement du client)",
     "Mover dados para novas pastas\n(Aplicável apenas quando o cliente estiver carregado)"},
    // 10: BuiltinTextId::UserSettingsFolder
    {"User Settings Folder", "Benutzereinstellungen-Ordner", "Dossier Paramètres utilisateurs",
     "Pasta Configurações do Usuário"},
    // 11: BuiltinTextId::CacheFolder
    {"Cache Folder", "Cache-Ordner", "Dossier Cache", "Pasta Cache"},
    // 12: BuiltinTextId::PrivacyPolicy
    {"Privacy Policy", "Datenschutzgrundsätzen", "Charte de confidentialité", "Política de Privacidade"},
    // 13: BuiltinTextId::TermsAndConditions
    {"Terms and Conditions", "Geschäftsbedingungen", "Conditions d'utilisation", "Termos e Condições"},
    // 14: BuiltinTextId::Loading
    {"Loading...", "Lade...", "Chargement...", "Carregando..."},
    // 15: BuiltinTextId::ConfigurationLoadError
    {"There was an error loading the game configuration from the website.\nIf you have a firewall, check that this "
     "program is allowed to access the Internet.",
     "Beim Laden der Spielkonfiguration von der Website ist ein Fehler aufgetreten.\nBitte überprüfen Sie Ihre "
     "Firewall-Einstellungen.",
     "Une erreur s'est produite lors du chargement de la configuration du jeu.\nSi un pare-feu est actif sur votre "
     "ordinateur, assurez-vous\nqu'il laisse ce programme accéder à internet.",
     "Houve um erro quando a configuração do jogo estava sendo carregada no site.\nSe você tiver firewall, verifique "
     "se o programa pode ter acesso à internet."},
    // 16: BuiltinTextId::LoadingConfiguration
    {"Loading configuration", "Lade Konfiguration", "Chargement de la configuration", "Carregando configuração"},
    // 17: BuiltinTextId::InvalidConfigUri
    {"Invalid --configURI setting", "Einstellung --configURI ist ungültig", "Paramètre --configURI non valide",
     "Configuração inválida de --configURI"},
    // 18: BuiltinTextId::MissingConfigUri
    {"Missing --configURI setting", "Einstellung --configURI fehlt", "Paramètre --configURI manquant",
     "Faltando configuração de --configURI"},
    // 19: BuiltinTextId::Cancel
    {"Cancel", "Abbrechen", "Annuler", "Cancelar"},
    // 20: BuiltinTextId::Comments
    {"Comments", "Kommentare", "Commentaires", "Comentários"},
    // 21: BuiltinTextId::Date
    {"Date", "Datum", "Date", "Data"},
    // 22: BuiltinTextId::ChangeHistory
    {"Kelvane Launcher change history", "Änderungsverlauf für Kelvane-Launcher",
     "Historique des mises à jour du client", "Histórico de mudanças do Cliente do Kelvane"},
    // 23: BuiltinTextId::DownloadPageLink
    {"If you prefer, you can visit the <a href=\"%s\">Kelvane download page</a> and install the update manually.",
     "Das Update kann alternativ auch manuell von der <a href=\"%s\">Kelvane-Downloadseite</a> heruntergeladen werden.",
     "Vous pouvez aussi vous rendre sur la <a href=\"%s\">page Téléchargement du site de Kelvane</a> pour installer la "
     "mise à jour manuellement.",
     "Se você preferir, pode visitar a <a href=\"%s\">página de downloads do Kelvane</a> e instalar a atualização "
     "manualmente."},
    // 24: BuiltinTextId::UpdateRequired
    {"An update is required for the Kelvane Launcher. The currently installed Launcher version is %s and this update "
     "will install version %s.",
     "Ein Update für den Kelvane-Launcher ist erforderlich. Die aktuell installierte Launcher-Version ist %s, mit "
     "diesem Update wird Version %s installiert.",
     "Une mise à jour du client Kelvane est disponible. La version %s installée sera remplacée par la version %s.",
     "É necessário atualizar o Cliente do Kelvane. A versão do Cliente instalada atualmente é %s, e esta atualização "
     "instalará a versão %s."},
    // 25: BuiltinTextId::Quit
    {"Quit", "Beenden", "Quitter", "Fechar"},
    // 26: BuiltinTextId::Install
    {"Install", "Installieren", "Installer", "Instalar"},
    // 27: BuiltinTextId::UpdateAvailable
    {"Update Available", "Update verfügbar", "Mise à jour disponible", "Atualização Disponível"},
    // 28: BuiltinTextId::GraphicsCard
    {"graphics card", "Grafikkarte", "carte graphique", "placa de vídeo"},
    // 29: BuiltinTextId::Error
    {"Error", "Fehler", "Erreur", "Erro"},
    // 30: BuiltinTextId::No
    {"No", "Nein", "Non", "Não"},
    // 31: BuiltinTextId::Yes
    {"Yes", "Ja", "Oui", "Sim"},
};

}  // namespace

// Returns a pointer into the static table, so the text lives for the whole program and the caller
// must not free it. Only the language's index is read, never its status or code.
const char* BuiltinText(BuiltinTextId id, const LanguageEntry& language) {
    // The enum is read as its raw number, so a value cast from outside 0 to 31 reaches the range
    // check below instead of indexing past the table.
    const auto number = static_cast<uint32_t>(id);
    // kBuiltinTextCount is 32, the table's row count; for example a number of 32 gives the empty
    // text here rather than reading past row 31.
    if (number >= kBuiltinTextCount)
        return "";
    // Indexes 0 to 3 select their own column and any higher index falls to column 0. Traced:
    // French (index 2) with Cancel (19) gives "Annuler"; Dutch (index 4) with Cancel gives column
    // 0, "Cancel", and so do both Spanish rows (5 and 6). Making another language row selectable
    // therefore also needs a new column in every row and a larger kFilledLanguages.
    return kTexts[number][language.index < kFilledLanguages ? language.index : 0];
}

}  // namespace kv
